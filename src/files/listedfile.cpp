/*
 * Splits a path into its parts and prepares, once per entry, the lower-case texts that the list
 * sorts by. SetPath must run first: TSRFichier::Build appends the path key it made to the size and
 * date keys, so entries of equal size or date still have a fixed order. SortText then picks the
 * prepared text by the key of the sort order, the derived class trying its own keys before the
 * base class.
 */
#include "files/listedfile.h"

#include <QDateTime>
#include <QDir>

#include "text/dateformat.h"

namespace kalvio {

namespace {

const QString kSortKeyDate = QStringLiteral("yyyymmddhhnnss");

} // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. The first
// entry must stay "alpha", because SortIndexByName falls back on position 0.
const std::array<TSortIndex, 8>& SortIndexes()
{
    static const std::array<TSortIndex, 8> indexes = {{
        {QStringLiteral("alpha"), QStringLiteral("par ordre alphabétique"), QStringLiteral("Tri alphabétique")},
        {QStringLiteral("taille"), QStringLiteral("selon la taille du fichier"), QStringLiteral("tri selon taille")},
        {QStringLiteral("modify"), QStringLiteral("selon la date du fichier"),
         QStringLiteral("tri selon date du fichier")},
        {QStringLiteral("extension"), QStringLiteral("selon l'extension"), QStringLiteral("tri selon l'extension")},
        {QStringLiteral("path"), QStringLiteral("selon le chemin"), QStringLiteral("tri selon le chemin")},
        {QStringLiteral("datecode"), QStringLiteral("selon le datecode"), QStringLiteral("tri selon le datecode")},
        {QStringLiteral("timecode"), QStringLiteral("selon le timecode"), QStringLiteral("Tri selon le timecode")},
        {QStringLiteral("duree"), QStringLiteral("selon la durée"), QStringLiteral("tri selon la durée")},
    }};
    return indexes;
}

TSortIndex SortIndexByName(const QString& key)
{
    for (const TSortIndex& index : SortIndexes())
        if (index.key == key) return index;
    return SortIndexes()[0];
}

// 0 doubles as "not known": it is returned for an invalid time and for one that TryEncodeDateTime
// refuses.
TDateTime ToDateTime(const QDateTime& time)
{
    if (!time.isValid()) return 0;
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    TDateTime value = 0;
    if (!TryEncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec(), value)) return 0;
    return value;
}

// ---- TAbstractListFichier ------------------------------------------------------------------

TAbstractListFichier::TAbstractListFichier(const QString& path) { SetPath(path); }

// For "/m/Clip.MP4" the folder is "/m/", the extension ".mp4" and the base name the first 8 - 4 =
// 4 characters, "Clip". A name such as ".profile" is all extension and leaves an empty base name.
void TAbstractListFichier::SetPath(const QString& path)
{
    fullPath_ = path;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    folder_ = path.left(slash + 1);
    fileName_ = path.mid(slash + 1);
    const int dot = fileName_.lastIndexOf(QLatin1Char('.'));
    extension_ = dot >= 0 ? fileName_.mid(dot).toLower() : QString();
    baseName_ = fileName_.left(fileName_.size() - extension_.size());
    // The full path after the name separates files of the same name in different folders.
    alphaKey_ = (fileName_ + fullPath_).toLower();
    extensionKey_ = (extension_ + fullPath_).toLower();
    pathKey_ = fullPath_.toLower();
}

QString TAbstractListFichier::SortText(const TSortIndex& index) const
{
    if (index.key == QLatin1String("alpha")) return alphaKey_;
    if (index.key == QLatin1String("extension")) return extensionKey_;
    if (index.key == QLatin1String("path")) return pathKey_;
    // "datecode", "timecode" and "duree" end here too, as neither class has a text for them.
    return {};
}

// ---- TSRFichier --------------------------------------------------------------------------------

TSRFichier::TSRFichier(const QString& path)
{
    const QFileInfo record(path);
    // exists() follows links, so a link whose target is gone also leaves the entry empty, its path
    // included.
    if (!record.exists()) return;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    Build(path.left(slash + 1), record);
}

TSRFichier::TSRFichier(const QString& folder, const QFileInfo& record) { Build(folder, record); }

void TSRFichier::Build(const QString& folder, const QFileInfo& record)
{
    SetPath(folder + record.fileName());
    found_ = true;
    // Anything but a file counts as size 0. A file of 5 GiB, 0x140000000 bytes, is split below
    // into high 1 and low 0x40000000.
    const uint64_t size = record.isFile() ? uint64_t(record.size()) : 0;
    sizeHigh_ = uint32_t(size >> 32);
    sizeLow_ = uint32_t(size);
    lastWriteTime_ = ToDateTime(record.lastModified());
    lastAccessTime_ = ToDateTime(record.lastRead());
    const QDateTime birth = record.birthTime();
    creationTime_ = birth.isValid() ? ToDateTime(birth) : lastWriteTime_;
    readOnly_ = !(record.permissions() & QFileDevice::WriteOwner);
    // A hidden folder its owner may write gets 0x02 | 0x10 = 0x12.
    attributes_ = (readOnly_ ? faReadOnly : 0) | (record.fileName().startsWith(QLatin1Char('.')) ? faHidden : 0)
                  | (record.isDir() ? faDirectory : 0);
    // The zero padding makes text order agree with numeric order; without it "10" would sort
    // before "9".
    sizeKey_ = QString::asprintf("%016X%016X", sizeHigh_, sizeLow_) + PathKey();
    dateKey_ = FormatDateTimeOr(kSortKeyDate, lastWriteTime_, QString()) + PathKey();
}

QString TSRFichier::SortText(const TSortIndex& index) const
{
    if (index.key == QLatin1String("taille")) return sizeKey_;
    if (index.key == QLatin1String("modify")) return dateKey_;
    return TAbstractListFichier::SortText(index);
}

} // namespace kalvio
