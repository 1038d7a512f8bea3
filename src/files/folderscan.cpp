/*
 * Walks folders with an explicit stack instead of recursion, hands what it finds to the callbacks,
 * and picks from the mount table the disks to walk. A folder is reported before its files, and the
 * files come in byte order of their names. One object can walk several roots, and its walks share
 * the set of folders already met. For whole disks, the text from ReadMountTable gives both the
 * roots (DriveMountPoints) and the borders a walk must not cross (AllMountPoints).
 */
#include "files/folderscan.h"

#include <QFile>

#include "files/filenames.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace kalvio {

namespace {

QString FolderText(const QByteArray& dir)
{
    QString text = QFile::decodeName(dir);
    if (!text.endsWith(QLatin1Char('/'))) text += QLatin1Char('/');
    return text;
}

// `own` must come from lstat, which describes the link itself; the stat here follows it. A link to
// a folder and a link whose target is gone both give false.
bool IsRegularOrLinkToOne(const QByteArray& path, const struct stat& own)
{
    if (S_ISREG(own.st_mode)) return true;
    if (!S_ISLNK(own.st_mode)) return false;
    struct stat target;
    return ::stat(path.constData(), &target) == 0 && S_ISREG(target.st_mode);
}

// A mount table field, with the octal escapes of blanks and backslashes undone.
QString Unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // The size test leaves room for three digits: with "\040" alone, i is 0 and 3 < 4 holds.
        // Octal 040 is 32, a blank, so "My\040Disk" becomes "My Disk". A backslash without three
        // octal digits after it is kept as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char c : digits) ok = ok && c >= '0' && c <= '7';
            if (ok) {
                out.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

// The slash in the prefix test compares whole folder names: "/dev/shm" is under "/dev", "/devices"
// is not.
bool UnderSystemFolder(const QString& mountPoint)
{
    for (const char* system : {"/proc", "/sys", "/dev", "/run"}) {
        const QLatin1String s(system);
        if (mountPoint == s || mountPoint.startsWith(s + QLatin1Char('/'))) return true;
    }
    return false;
}

// The source and mount point of each line of a mount table.
std::vector<std::pair<QString, QString>> MountLines(const QByteArray& table)
{
    std::vector<std::pair<QString, QString>> lines;
    for (const QByteArray& line : table.split('\n')) {
        // Blanks inside a path are still escaped here, so the line is split first and unescaped
        // after; the other order would cut "My Disk" into two fields.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || fields[0].isEmpty()) continue;
        lines.emplace_back(Unescape(fields[0]), Unescape(fields[1]));
    }
    return lines;
}

} // namespace

void TFolderScan::FindFile(const QString& path)
{
    // A NUL would end the C string early, and stat would then look up a shorter path than the one
    // given.
    if (path.isEmpty() || path.contains(QChar(0))) return;
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    // Without a "/" the index is -1, so the folder is empty and the name is the whole path.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (FileFound) FileFound(path.left(slash + 1), path.mid(slash + 1));
}

void TFolderScan::Walk(const QString& folder)
{
    if (folder.isEmpty() || folder.contains(QChar(0))) return;
    // Trailing slashes are cut, except for "/" itself, so that the paths built below compare equal
    // to mount points such as "/mnt/disk".
    QByteArray root = QFile::encodeName(folder);
    while (root.size() > 1 && root.endsWith('/')) root.chop(1);
    struct stat st;
    // stat follows links, so a root given as a link to a folder is walked, unlike such links met
    // on the way.
    if (::stat(root.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    const dev_t rootDevice = st.st_dev;
    if (!seen_.insert({uint64_t(st.st_dev), uint64_t(st.st_ino)}).second) return;

    std::vector<QByteArray> pending{root};
    while (!pending.empty()) {
        if (Aborted && Aborted()) return;
        const QByteArray dir = pending.back();
        pending.pop_back();

        std::vector<QByteArray> names;
        if (DIR* d = ::opendir(dir.constData())) {
            while (const dirent* e = ::readdir(d)) {
                const QByteArray name(e->d_name);
                if (name != "." && name != "..") names.push_back(name);
            }
            ::closedir(d);
        } else {
            continue;
        }
        // readdir promises no order; sorting makes the walk repeatable.
        std::sort(names.begin(), names.end());

        const QString folderText = FolderText(dir);
        if (FolderFound) FolderFound(folderText);
        const QByteArray prefix = dir.endsWith('/') ? dir : dir + '/';
        std::vector<QByteArray> subfolders;
        // A file in a folder of unreadable name is unreadable too.
        const bool folderReadable = IsUtf8FileName(dir);
        for (const QByteArray& name : names) {
            if (Aborted && Aborted()) return;
            const QByteArray path = prefix + name;
            struct stat own;
            if (::lstat(path.constData(), &own) != 0) continue;
            if (S_ISDIR(own.st_mode)) {
                // A folder bind-mounted from the same file system has the same device number, so
                // the device test alone would let the walk in; the list of mount points stops it.
                if (StayOnFileSystem && (own.st_dev != rootDevice || MountPoints.contains(QFile::decodeName(path))))
                    continue;
                // Marked when found, not when read, so a folder cannot be put on the stack twice.
                if (seen_.insert({uint64_t(own.st_dev), uint64_t(own.st_ino)}).second) subfolders.push_back(path);
            } else if (IsRegularOrLinkToOne(path, own)) {
                if (folderReadable && IsUtf8FileName(name)) {
                    if (FileFound) FileFound(folderText, QFile::decodeName(name));
                } else if (UnreadableNameFound) {
                    UnreadableNameFound(folderText, QFile::decodeName(name));
                }
            }
        }
        // Depth first, sub-folders in name order.
        pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
    }
}

QStringList DriveMountPoints(const QByteArray& mountTable,
                             const std::function<bool(const QString& source)>& isBlockDevice)
{
    QStringList points;
    for (const auto& [source, point] : MountLines(mountTable)) {
        if (!point.startsWith(QLatin1Char('/')) || UnderSystemFolder(point) || points.contains(point)) continue;
        // Sources such as "tmpfs" or "proc" are not paths and are dropped without asking
        // isBlockDevice.
        if (source.startsWith(QLatin1Char('/')) && isBlockDevice && isBlockDevice(source)) points.append(point);
    }
    return points;
}

QSet<QString> AllMountPoints(const QByteArray& mountTable)
{
    QSet<QString> points;
    for (const auto& line : MountLines(mountTable)) points.insert(line.second);
    return points;
}

QByteArray ReadMountTable()
{
    constexpr qint64 kMaxTable = 4 * 1024 * 1024;
    QFile f(QStringLiteral("/proc/self/mounts"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QByteArray table;
    // Files under /proc report a size of 0, so reading goes on until a read gives nothing. The
    // last request shrinks to what the limit leaves.
    while (table.size() < kMaxTable) {
        const QByteArray chunk = f.read(std::min<qint64>(64 * 1024, kMaxTable - table.size()));
        if (chunk.isEmpty()) break;
        table += chunk;
    }
    return table;
}

bool IsBlockDevice(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISBLK(st.st_mode);
}

} // namespace kalvio
