// Renames that never replace a file, the last-write time set from a date-time value, and the
// read-only mode lifted for a change.
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "commands/filechanges.h"
#include "text/datetime.h"

using namespace kalvio;

namespace {

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened yields the marker "(absent)", so a missing file does not compare
// equal to an empty one.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(absent)");
}

TEST(FileChanges, RenamesNeverTakeAnOccupiedName)
{
    // A dangling link occupies the name although nothing lies behind it. QFileInfo::exists follows
    // links and answers false for it, so a rename guarded by that check alone would replace it.
    enum class Target { Free, File, DanglingLink, Folder };
    const struct {
        const char* name;
        Target target;
        TRenameResult expected;
    } cases[] = {
        {"free", Target::Free, TRenameResult::Done},
        {"file", Target::File, TRenameResult::TargetExists},
        {"dangling link", Target::DanglingLink, TRenameResult::TargetExists},
        {"folder", Target::Folder, TRenameResult::TargetExists},
    };
    // Both ways run through the same table, so they have to give the same result for each kind of
    // target.
    const std::pair<const char*, std::function<TRenameResult(const QString&, const QString&)>> ways[] = {
        {"no-replace rename", RenameNoReplace},
        {"link and remove", RenameByLink},
    };
    for (const auto& [way, rename] : ways) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way) + ", " + c.name);
            // A new directory for each case keeps a target left by one case from occupying the
            // name in the next.
            QTemporaryDir dir;
            const QString from = dir.filePath("a.avi"), to = dir.filePath("b.avi");
            ASSERT_TRUE(Write(from, "source"));
            switch (c.target) {
            case Target::Free: break;
            case Target::File: ASSERT_TRUE(Write(to, "target")); break;
            case Target::DanglingLink: ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), to)); break;
            case Target::Folder: ASSERT_TRUE(QDir().mkdir(to)); break;
            }
            EXPECT_EQ(rename(from, to), c.expected);
            if (c.expected == TRenameResult::Done) {
                EXPECT_FALSE(QFileInfo::exists(from));
                EXPECT_EQ(Read(to), "source");
            } else {
                EXPECT_EQ(Read(from), "source");
                if (c.target == Target::File) {
                    EXPECT_EQ(Read(to), "target");
                }
                if (c.target == Target::DanglingLink) {
                    // isSymLink looks at the link itself. Reading through it would yield
                    // "(absent)" whether the link survived or not.
                    EXPECT_TRUE(QFileInfo(to).isSymLink());
                }
            }
        }
    }
}

TEST(FileChanges, RenameOfAMissingFileFails)
{
    QTemporaryDir dir;
    EXPECT_EQ(RenameNoReplace(dir.filePath("absent"), dir.filePath("b")), TRenameResult::Failed);
    EXPECT_EQ(RenameByLink(dir.filePath("absent"), dir.filePath("b")), TRenameResult::Failed);
    EXPECT_EQ(RenameNoReplace(QString(), dir.filePath("b")), TRenameResult::Failed);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("b")));
}

TEST(FileChanges, LastWriteTimeKeepsTheAccessTime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.avi");
    ASSERT_TRUE(Write(path, "data"));
    // A date far from the present shows up any call that resets the access time to the current
    // time.
    const QDateTime accessed(QDate(2001, 2, 3), QTime(4, 5, 6));
    {
        // The inner block closes the file before SetLastWriteTime works on the same path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(accessed, QFileDevice::FileAccessTime));
    }
    TDateTime when = 0;
    ASSERT_TRUE(TryEncodeDateTime(2024, 7, 8, 19, 55, 58, 250, when));
    ASSERT_TRUE(SetLastWriteTime(path, when));
    const QFileInfo info(path);
    EXPECT_EQ(info.lastModified(), QDateTime(QDate(2024, 7, 8), QTime(19, 55, 58, 250)));
    // The access time is compared before Read opens the file, since reading may itself move that
    // time.
    EXPECT_EQ(info.lastRead(), accessed);
    EXPECT_EQ(Read(path), "data");

    // Nothing is created for a missing file, nor set for a value that is no date.
    EXPECT_FALSE(SetLastWriteTime(dir.filePath("absent.avi"), when));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("absent.avi")));
    EXPECT_FALSE(SetLastWriteTime(path, 1e12));
}

TEST(FileChanges, ReadOnlyModeComesBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.avi");
    ASSERT_TRUE(Write(path, "data"));
    const QByteArray p = QFile::encodeName(path);
    // 0444 and 0400 lack the owner's write bit and 0640 has it already, so the mode must come back
    // unchanged also when there was nothing to lift.
    for (mode_t mode : {mode_t(0444), mode_t(0640), mode_t(0400)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(p.constData(), mode), 0);
        {
            const TWritableWhileChanging writable(path);
            struct stat st;
            ASSERT_EQ(::stat(p.constData(), &st), 0);
            // The mode bit is tested rather than a trial write, which would succeed for root
            // whatever the mode.
            EXPECT_TRUE(st.st_mode & S_IWUSR);
        }
        struct stat st;
        ASSERT_EQ(::stat(p.constData(), &st), 0);
        // The mask drops the file type from st_mode and keeps the permission and special bits: a
        // regular file's 0100444 becomes 0444.
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
}

} // namespace
