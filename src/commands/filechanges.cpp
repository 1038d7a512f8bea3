#include "commands/filechanges.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>

namespace kalvio {

namespace {

bool Occupied(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

} // namespace

TRenameResult RenameByLink(const QString& from, const QString& to)
{
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    if (::link(f.constData(), t.constData()) == 0) {
        if (::unlink(f.constData()) == 0) return TRenameResult::Done;
        // The old name cannot go: the file stays where it was, under one name.
        ::unlink(t.constData());
        return TRenameResult::Failed;
    }
    if (errno == EEXIST) return TRenameResult::TargetExists;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return TRenameResult::Failed;
    // No hard links here (FAT and the like): the check and the move are two steps.
    if (Occupied(t)) return TRenameResult::TargetExists;
    if (!Occupied(f)) return TRenameResult::Failed;
    return ::rename(f.constData(), t.constData()) == 0 ? TRenameResult::Done : TRenameResult::Failed;
}

TRenameResult RenameNoReplace(const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty()) return TRenameResult::Failed;
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return TRenameResult::Done;
    if (errno == EEXIST) return TRenameResult::TargetExists;
    // A kernel or file system that does not know the flag.
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return RenameByLink(from, to);
    return TRenameResult::Failed;
}

TFileIdentity TFileIdentity::Of(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {st.st_dev, st.st_ino, true};
}

bool SetLastWriteTime(const QString& path, TDateTime localTime)
{
    DateTimeParts p;
    if (!DecodeDateTime(localTime, p)) return false;
    const QDateTime when(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.msec), Qt::LocalTime);
    if (!when.isValid()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return false;
    // Only the modification time is given: the access time stays as it is.
    const bool done = file.setFileTime(when, QFileDevice::FileModificationTime);
    file.close();
    return done;
}

TWritableWhileChanging::TWritableWhileChanging(const QString& path) : path_(path)
{
    struct stat st;
    const QByteArray p = QFile::encodeName(path);
    if (::stat(p.constData(), &st) != 0 || (st.st_mode & S_IWUSR)) return;
    mode_ = st.st_mode & 07777;
    restore_ = ::chmod(p.constData(), mode_ | S_IWUSR) == 0;
}

TWritableWhileChanging::~TWritableWhileChanging()
{
    if (restore_) ::chmod(QFile::encodeName(path_).constData(), mode_);
}

} // namespace kalvio
