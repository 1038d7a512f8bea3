// kalvio-cli list: the AVI files of folders and playlists, in a sort order, read through the
// real probe from clips with and without recording dates.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "dvclip.h"
#include "testtools.h"

using namespace kalvio::fixtures;

// Runs the list command of the real program as a child process and compares its output lines, exit
// code and error text with what the prepared folder should give. The folder is built once for the
// suite and shared by the tests through a static pointer, so a test must not alter the clips in
// it. Expected names are written relative to that folder and turned into full paths by Paths,
// while Lines splits the output. GoogleTest picks up this overload to show QString values readably
// when a comparison fails.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QString CLI = QStringLiteral(KALVIO_CLI);

class CliList : public ::testing::Test {
protected:
    // Creates four playable clips and two text files. The clips are made out of alphabetical
    // order, so a listing in creation order would not pass as sorted.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        QDir(dir->path()).mkpath("sous");
        const struct {
            const char* name;
            QDateTime start; // null: no date packs
        } clips[] = {
            {"b.avi", QDateTime(QDate(2024, 7, 8), QTime(19, 55, 58))},
            {"c.avi", QDateTime(QDate(2020, 1, 1), QTime(10, 0, 0))},
            {"sous/d.AVI", QDateTime(QDate(2022, 3, 4), QTime(5, 6, 7))},
            {"a.avi", QDateTime()},
        };
        for (const auto& c : clips) {
            ClipSpec clipSpec;
            clipSpec.frames = 2;
            // A clip without a start gets a noDate range over its whole length, frames 0 to 2, so
            // the probe finds no date anywhere in it.
            if (c.start.isValid())
                clipSpec.start = c.start;
            else
                clipSpec.noDate = {{0, clipSpec.frames}};
            QString error;
            ASSERT_TRUE(WriteDVClip(dir->filePath(c.name), clipSpec, &error)) << error.toStdString();
        }
        // 0.avi has the right extension but no video: it comes first by name and last by date.
        // notes.txt must not be listed at all.
        for (const char* name : {"0.avi", "notes.txt"}) {
            QFile f(dir->filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("pas une vidéo\n");
        }
    }
    // Deleting the QTemporaryDir also removes the folder from the disk.
    static void TearDownTestSuite() { delete dir; }

    // Skipping empty parts drops the piece after the final newline.
    static QStringList Lines(const QByteArray& out) { return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts); }
    static QStringList Paths(const QStringList& names)
    {
        QStringList paths;
        for (const QString& name : names) paths.append(dir->filePath(name));
        return paths;
    }

    static QTemporaryDir* dir;
};
QTemporaryDir* CliList::dir = nullptr;

TEST_F(CliList, FolderInEachSortOrder)
{
    // "alpha" and "path" agree here because d.AVI follows c.avi by file name, and sous/ follows it
    // by path.
    const struct {
        const char* key;
        QStringList names;
    } cases[] = {
        {"alpha", {"0.avi", "a.avi", "b.avi", "c.avi", "sous/d.AVI"}},
        // Dated clips by date, then the clip without a date, then the file that is no video.
        {"datecode", {"c.avi", "sous/d.AVI", "b.avi", "a.avi", "0.avi"}},
        {"path", {"0.avi", "a.avi", "b.avi", "c.avi", "sous/d.AVI"}},
    };
    for (const auto& c : cases) {
        const RunResult r = RunProgram(CLI, {"list", dir->path(), "--sort", c.key});
        ASSERT_EQ(r.exitCode, 0) << c.key << r.err.constData();
        EXPECT_EQ(Lines(r.out), Paths(c.names)) << c.key;
    }
    // "alpha" is the default order.
    const RunResult plain = RunProgram(CLI, {"list", dir->path()});
    EXPECT_EQ(Lines(plain.out), Paths(cases[0].names));
}

TEST_F(CliList, PlaylistsAndMissingSources)
{
    QFile playlist(dir->filePath("liste.m3u"));
    ASSERT_TRUE(playlist.open(QIODevice::WriteOnly));
    // Covers a comment line, an absolute path with spaces around it, a path relative to the
    // playlist's folder, and a commented-out clip that must not appear.
    playlist.write(
        ("# deux clips\n  " + dir->filePath("c.avi") + "  \nsous/d.AVI\n#" + dir->filePath("b.avi") + "\n").toUtf8());
    // Closing flushes the text before the child process reads it.
    playlist.close();

    // The missing source makes the exit code 1 and is named in the error text, yet the clips from
    // the playlist are still printed.
    const RunResult r = RunProgram(CLI, {"list", "--sort", "datecode", playlist.fileName(), dir->filePath("absent")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(Lines(r.out), Paths({"c.avi", "sous/d.AVI"}));
    EXPECT_TRUE(r.err.contains("absent")) << r.err.constData();
}

TEST_F(CliList, BadArgumentsAreUsageErrors)
{
    // Sort keys are case-sensitive here, and an unknown one is refused with exit code 2;
    // SortIndexByName alone would fall back to "alpha".
    const QStringList cases[] = {
        {"list"},
        {"list", dir->path(), "--sort", "bogus"},
        {"list", dir->path(), "--sort", "Alpha"},
        {"list", dir->path(), "--sort"},
        {"list", dir->path(), "--tri", "alpha"},
    };
    for (const QStringList& args : cases) {
        const RunResult r = RunProgram(CLI, args);
        EXPECT_EQ(r.exitCode, 2) << qPrintable(args.join(' '));
        EXPECT_TRUE(r.out.isEmpty());
    }
}

} // namespace
