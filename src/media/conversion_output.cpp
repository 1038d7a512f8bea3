#include "media/conversion_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace kalvio {

namespace {

constexpr const char* kTag = ".kalvio-";
constexpr const char* kExtension = ".part";
constexpr int kRandomLength = 6;
// Room kept in a 255-byte file name for the tag, the random part and the extension.
constexpr int kNameBytes = 255 - 8 - kRandomLength - 5 - 1;

std::mutex g_hooksLock;
TPartFile::THooks g_hooks;

TPartFile::THooks Hooks()
{
    std::lock_guard guard(g_hooksLock);
    return g_hooks;
}

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// ".<name>.kalvio-": the name cut (by whole characters, never inside a surrogate pair) until it
// fits in a file name with the rest.
QString PartPrefix(const QString& destination)
{
    QString name = QFileInfo(destination).fileName();
    while (!name.isEmpty() && Native(name).size() > kNameBytes)
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
    return QLatin1Char('.') + name + QLatin1String(kTag);
}

QString Folder(const QString& destination) { return QFileInfo(destination).absolutePath(); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when `path` still names the file open as `fd`.
bool StillNamed(int fd, const QString& path)
{
    struct stat opened {
    }, named{};
    return fstat(fd, &opened) == 0 && lstat(Native(path).constData(), &named) == 0 && SameFile(opened, named);
}

QString RandomPart()
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString s;
    for (int i = 0; i < kRandomLength; ++i)
        s += QLatin1Char(digits[QRandomGenerator::global()->bounded(int(sizeof digits - 1))]);
    return s;
}

int LockNow(int fd, int how)
{
    int r;
    do {
        r = flock(fd, how);
    } while (r != 0 && errno == EINTR);
    return r;
}

void SyncFolder(const QString& folder)
{
    const int dir = open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    // Some file systems cannot flush a folder; the rename is made all the same.
    fsync(dir);
    close(dir);
}

int RealRenameNoReplace(const char* from, const char* to)
{
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// A link(2) error that says the file system has no hard links (rather than a name taken).
bool NoHardLinks(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EXDEV || error == EMLINK;
}

} // namespace

TPartFile::~TPartFile() { Discard(); }

void TPartFile::SetHooks(THooks hooks)
{
    std::lock_guard guard(g_hooksLock);
    g_hooks = std::move(hooks);
}

bool TPartFile::Fail(const QString& error, const QString& cause)
{
    error_ = error;
    cause_ = cause;
    return false;
}

QStringList TPartFile::PartFiles(const QString& destination)
{
    const QString prefix = PartPrefix(destination);
    const int length = prefix.size() + kRandomLength + int(std::strlen(kExtension));
    const QDir dir(Folder(destination));
    QStringList found;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (name.size() == length && name.startsWith(prefix) && name.endsWith(QLatin1String(kExtension)))
            found << dir.filePath(name);
    return found;
}

int TPartFile::RemoveStaleParts(const QString& destination)
{
    int removed = 0;
    for (const QString& path : PartFiles(destination)) {
        const QByteArray native = Native(path);
        const int fd = open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        // A part file whose owner still runs is locked; the lock of a killed run went with it.
        if (LockNow(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path) && unlink(native.constData()) == 0) ++removed;
        close(fd);
    }
    return removed;
}

bool TPartFile::Create(const QString& destination)
{
    Discard();
    destination_ = destination;
    error_.clear();
    cause_.clear();
    const QString cannot = QStringLiteral("Impossible de créer le fichier %1").arg(destination);
    if (destination.isEmpty()) return Fail(cannot, QStringLiteral("aucun nom de fichier"));
    RemoveStaleParts(destination);
    const QString stem = QDir(Folder(destination)).filePath(PartPrefix(destination));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = stem + RandomPart() + QLatin1String(kExtension);
        const int fd = open(Native(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            const int error = errno;
            return Fail(cannot, QStringLiteral("%1 : %2").arg(path, ErrnoText(error)));
        }
        // Locked for as long as this run lives. Where the file system has no locks, no other run
        // ever takes it for stale either.
        LockNow(fd, LOCK_EX);
        // Another run may have taken it for stale between its creation and the lock.
        if (!StillNamed(fd, path)) {
            close(fd);
            continue;
        }
        fd_ = fd;
        path_ = path;
        return true;
    }
    return Fail(cannot, QStringLiteral("aucun nom temporaire libre dans %1").arg(Folder(destination)));
}

void TPartFile::Discard()
{
    if (fd_ < 0) return;
    if (StillNamed(fd_, path_)) unlink(Native(path_).constData());
    close(fd_);
    fd_ = -1;
}

bool TPartFile::Commit(bool replace)
{
    const QString cannot = QStringLiteral("Impossible d'écrire le fichier %1").arg(destination_);
    if (fd_ < 0) return Fail(cannot, QStringLiteral("aucun fichier temporaire"));
    const QByteArray from = Native(path_), to = Native(destination_);
    const auto failed = [&](const QString& error, const QString& cause) {
        Discard();
        return Fail(error, cause);
    };
    if (fsync(fd_) != 0) {
        const int error = errno;
        return failed(cannot, QStringLiteral("fsync %1 : %2").arg(path_, ErrnoText(error)));
    }
    if (replace) {
        if (rename(from.constData(), to.constData()) != 0) {
            const int error = errno;
            return failed(cannot, QStringLiteral("rename %1 : %2").arg(path_, ErrnoText(error)));
        }
    } else {
        const THooks hooks = Hooks();
        const QString taken = QStringLiteral("Le fichier %1 existe déjà : il n'est pas remplacé").arg(destination_);
        const QString takenCause = QStringLiteral("%1 est apparu pendant l'écriture").arg(destination_);
        if (hooks.beforeRename) hooks.beforeRename(destination_);
        const int renamed = hooks.renameNoReplace ? hooks.renameNoReplace(from.constData(), to.constData())
                                                  : RealRenameNoReplace(from.constData(), to.constData());
        int error = renamed == 0 ? 0 : errno;
        if (renamed != 0 && (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)) {
            // A file system that cannot refuse to replace in a rename: a second name for the part
            // file, which link(2) never gives over an existing one, then the part's name goes.
            const int linked =
                hooks.link ? hooks.link(from.constData(), to.constData()) : link(from.constData(), to.constData());
            error = linked == 0 ? 0 : errno;
            if (linked == 0) {
                unlink(from.constData());
            } else if (NoHardLinks(error)) {
                // Nor hard links: a rename after a check, the best such a file system allows.
                struct stat there {};
                if (lstat(to.constData(), &there) == 0)
                    error = EEXIST;
                else
                    error = rename(from.constData(), to.constData()) == 0 ? 0 : errno;
            }
        }
        if (error == EEXIST) return failed(taken, takenCause);
        if (error != 0) return failed(cannot, QStringLiteral("rename %1 : %2").arg(path_, ErrnoText(error)));
    }
    close(fd_);
    fd_ = -1;
    SyncFolder(Folder(destination_));
    return true;
}

} // namespace kalvio
