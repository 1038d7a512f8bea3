// The entry pool of the file list: one entry per full path, so that a file removed from the list
// and added again is not read a second time.
#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

#include "files/listedfile.h"

namespace kalvio {

// Entries are shared: the pool keeps them, the list shows them, a command may hold one while
// the list drops it.
using TFichierPtr = std::shared_ptr<TAbstractListFichier>;

// An entry class: builds the entry of a full path.
using TFichierClass = std::function<TFichierPtr(const QString& path)>;

template <class T> TFichierClass FichierClassOf()
{
    return [](const QString& path) -> TFichierPtr { return std::make_shared<T>(path); };
}

// Lives on the main thread: every call comes from there, but Build.
class TFichierList {
public:
    TFichierList(); // default class: TaviFichier

    const TFichierClass& DefaultClass() const { return defaultClass_; }
    void SetDefaultClass(TFichierClass entryClass) { defaultClass_ = std::move(entryClass); }

    // Chooses the class from the lower-case extension (with its dot); an empty answer (or no
    // event) means the default class.
    std::function<TFichierClass(const QString& extension)> OnCreateFichier;

    // The pooled entry of that exact path, else a new one built with the chosen class and kept.
    // nullptr, and nothing kept, when no file is at that path.
    TFichierPtr Entry(const QString& path);

    // The same in three steps, so that the file is read on another thread (an entry reads its
    // file when it is built, which may take a while): the class to build it with (empty when
    // the path is pooled already or names no file), the building on any thread, and the
    // adoption of what was built, unless an entry of that path was pooled meanwhile.
    TFichierClass ClassToBuild(const QString& path);
    static TFichierPtr Build(const TFichierClass& entryClass, const QString& path);
    TFichierPtr Adopt(const QString& path, const TFichierPtr& built);
    // The pooled entry of that exact path, or nullptr. An entry that has since been given
    // another path is no longer found under the old one.
    TFichierPtr Find(const QString& path) const;
    // Keeps the entry under its own full path, in place of what was kept there.
    void Store(const TFichierPtr& entry);
    void Remove(const QString& path);
    int Count() const { return int(entries_.size()); }
    void Clear() { entries_.clear(); }

private:
    TFichierClass defaultClass_;
    QHash<QString, TFichierPtr> entries_;
};

} // namespace kalvio
