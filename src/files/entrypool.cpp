/*
 * Keeps one shared entry per full path and makes missing ones in three steps: choose a class,
 * build, adopt. Find runs before and after the building, because a key alone does not prove that
 * its entry still has that path. Build touches no member, so it can run while the map stays with
 * its own thread.
 */
#include "files/entrypool.h"

#include <QFileInfo>

#include "files/fileentry.h"

namespace kalvio {

TFichierList::TFichierList() : defaultClass_(FichierClassOf<TaviFichier>()) {}

TFichierPtr TFichierList::Find(const QString& path) const
{
    const auto it = entries_.constFind(path);
    if (it == entries_.constEnd() || !*it || (*it)->FullPath() != path) return nullptr;
    return *it;
}

TFichierClass TFichierList::ClassToBuild(const QString& path)
{
    if (Find(path)) return {};
    if (path.isEmpty() || path.contains(QChar(0)) || !QFileInfo(path).isFile()) return {};
    TFichierClass entryClass;
    if (OnCreateFichier) {
        // The folders are cut off first, so that their dots do not count: "/a.b/Clip.AVI" gives
        // ".avi", "/a.b/clip" an empty string.
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        entryClass = OnCreateFichier(dot >= 0 ? name.mid(dot).toLower() : QString());
    }
    return entryClass ? entryClass : defaultClass_;
}

TFichierPtr TFichierList::Build(const TFichierClass& entryClass, const QString& path)
{
    if (!entryClass) return nullptr;
    TFichierPtr entry = entryClass(path);
    if (!entry) return nullptr;
    // The file may have gone between the test and the directory search.
    if (const auto* record = dynamic_cast<const TSRFichier*>(entry.get()); record && !record->Found()) return nullptr;
    return entry;
}

TFichierPtr TFichierList::Adopt(const QString& path, const TFichierPtr& built)
{
    // An entry pooled during the building wins and the new one is dropped, so callers go on
    // sharing one object.
    if (TFichierPtr pooled = Find(path)) return pooled;
    entries_.remove(path); // an entry that moved to another path
    if (!built || built->FullPath() != path) return nullptr;
    entries_.insert(path, built);
    return built;
}

TFichierPtr TFichierList::Entry(const QString& path)
{
    if (TFichierPtr pooled = Find(path)) return pooled;
    return Adopt(path, Build(ClassToBuild(path), path));
}

void TFichierList::Store(const TFichierPtr& entry)
{
    if (entry) entries_.insert(entry->FullPath(), entry);
}

void TFichierList::Remove(const QString& path) { entries_.remove(path); }

} // namespace kalvio
