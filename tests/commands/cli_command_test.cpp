// kalvio-cli running catalogue commands on clips: renames with their companion files, the codec
// and frame-rate patches, file dates, the trash, and how confirmations are answered.
#include <gtest/gtest.h>

#include "clisandbox.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "avi/avipatch.h"
#include "avi/riff.h"
#include "cataloguefixtures.h"

using namespace kalvio;
using namespace kalvio::testing;

namespace {

// The tests put clips and small text files in a temporary folder, run the command-line program
// there as a separate process, and judge it from outside by exit code, printed text, folder
// listing, file bytes and file times. In these tests the program exits with 0 when all was done, 1
// when a file was declined or could not be handled, and 2 when the command line itself is not
// accepted. Names() returns a sorted list, so expected lists must be written in that order. A
// sandbox lasts for one test, but runs inside a test see what earlier runs left.
const QString CLI = QStringLiteral(KALVIO_CLI);
// What the default template and date format make of the clips' recording date.
const QString kRenamed = QStringLiteral("ZoduROlundi 8 juillet 2024 19.55.58");

class CliCommand : public CliSandbox {};

// The three runs form a chain: each one starts from the names the run before it produced, so a
// failed step makes the later ones meaningless. That is why the exit codes are asserted rather
// than expected.
TEST_F(CliCommand, RenameTakesTheCompanionsAndNeverReusesAName)
{
    ASSERT_TRUE(CopyClip(TClip::Dated, Path("clip.avi")));
    ASSERT_TRUE(WriteText(Path("clip.scn"), "scenes"));
    ASSERT_TRUE(WriteText(Path("clip.srt"), "subtitles"));

    CliResult r = Run({"rename", "--yes", "clip.avi"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(Names(), (QStringList{kRenamed + ".avi", kRenamed + ".scn", kRenamed + ".srt"}));
    EXPECT_EQ(ReadAll(Path(kRenamed + ".scn")), "scenes");
    EXPECT_EQ(ReadAll(Path(kRenamed + ".srt")), "subtitles");

    // The name the template makes is the file's own: the next free one is taken.
    r = Run({"rename", "--yes", kRenamed + ".avi"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(Names(), (QStringList{kRenamed + "_1.avi", kRenamed + "_1.scn", kRenamed + "_1.srt"}));

    // Settings given on the command line make the name.
    r = Run({"--set", "TemplateRenommer=Video_%D%E", "--set", "FormatRenommer=yyyy-mm-dd", "rename", "--yes",
             kRenamed + "_1.avi"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    // In this setting "mm" gives the month, so the recording date becomes 2024-07-08. In a
    // QDateTime format the same letters mean minutes and would have given 2024-55-08.
    EXPECT_EQ(Names(), (QStringList{"Video_2024-07-08.avi", "Video_2024-07-08.scn", "Video_2024-07-08.srt"}));
}

TEST_F(CliCommand, ACompanionWhoseNameIsTakenStaysAndIsReported)
{
    ASSERT_TRUE(CopyClip(TClip::Dated, Path("clip.avi")));
    ASSERT_TRUE(WriteText(Path("clip.scn"), "scenes"));
    ASSERT_TRUE(WriteText(Path("clip.srt"), "subtitles"));
    // Just the .scn name is occupied, not the .avi one. The video therefore takes the plain name
    // without "_1", and the clash arises when its companion follows.
    ASSERT_TRUE(WriteText(Path(kRenamed + ".scn"), "another video's scenes"));

    const CliResult r = Run({"rename", "--yes", "clip.avi"});
    EXPECT_EQ(r.exit, 1);
    // Uppercase letters sort before lowercase ones here, so the renamed files come ahead of
    // "clip.scn". The listing alone cannot tell whose scenes are in which file, hence the content
    // checks that follow.
    EXPECT_EQ(Names(), (QStringList{kRenamed + ".avi", kRenamed + ".scn", kRenamed + ".srt", "clip.scn"}));
    EXPECT_EQ(ReadAll(Path(kRenamed + ".scn")), "another video's scenes");
    EXPECT_EQ(ReadAll(Path("clip.scn")), "scenes");
    EXPECT_EQ(ReadAll(Path(kRenamed + ".srt")), "subtitles");
    EXPECT_TRUE(r.err.contains("kalvio-cli: Impossible de renommer " + Path("clip.scn") + " en "
                               + Path(kRenamed + ".scn")
                               + " : un fichier de ce nom existe déjà. Le fichier courant a été interrompu.\n"))
        << r.err.toStdString();
}

TEST_F(CliCommand, CodecOfAType1FileChangesOnlyTheStreamHandler)
{
    const QString path = Path("type1.avi");
    ASSERT_TRUE(CopyClip(TClip::Type1, path));
    const QByteArray before = ReadAll(path);
    // The positions are looked up once, before the run, and used on both byte arrays. That holds
    // because the patch must leave the file size unchanged, which is asserted before any slice is
    // compared.
    const TAviFieldPositions fields = LocateAviFields(path);
    // A negative position stands for a field that was not found. It would make the slices below
    // meaningless, so the test stops here.
    ASSERT_GE(fields.codecPosition, 0);
    EXPECT_LT(fields.compressionPosition, 0); // an interleaved stream has no bitmap header

    const CliResult r = Run({"codec", "--value", "CDVC", "--yes", "type1.avi"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QByteArray after = ReadAll(path);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.mid(fields.codecPosition, 4), "CDVC");
    EXPECT_EQ(after.left(fields.codecPosition), before.left(fields.codecPosition));
    EXPECT_EQ(after.mid(fields.codecPosition + 4), before.mid(fields.codecPosition + 4));
}

TEST_F(CliCommand, FrameRateWithAPointOrAComma)
{
    for (const char* value : {"29,97", "29.97"}) {
        SCOPED_TRACE(value);
        const QString path = Path("clip.avi");
        // CopyClip replaces an existing file, so the second value starts again from the unpatched
        // clip and cannot pass on what the first run wrote.
        ASSERT_TRUE(CopyClip(TClip::Dated, path));
        const CliResult r = Run({"frequency", "--value", value, "--yes", "clip.avi"});
        ASSERT_EQ(r.exit, 0) << r.err.toStdString();
        const TAviFieldPositions fields = LocateAviFields(path);
        const QByteArray bytes = ReadAll(path);
        ASSERT_GE(fields.scalePosition, 0);
        const auto* at = reinterpret_cast<const uint8_t*>(bytes.constData()) + fields.scalePosition;
        // The rate is stored as a fraction over a fixed 1000000: 1000000 / 29.97 = 33366.7,
        // rounded to 33367. The rate field directly follows the scale, hence the offset of 4.
        EXPECT_EQ(riff::le32(at), 33367u);
        EXPECT_EQ(riff::le32(at + 4), 1000000u);
    }
}

TEST_F(CliCommand, FileDateBecomesTheDatecode)
{
    const QString path = Path("clip.avi");
    ASSERT_TRUE(CopyClip(TClip::Dated, path));
    // An access time an hour ahead, past the last write and the last change: reading the file
    // leaves it as it is on a "relatime" mount.
    const QDateTime accessed = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 3600);
    {
        // Qt sets file times on an open file, and the block closes it before the program runs. The
        // 2020 modification date differs from the recording date, so the check below cannot pass
        // unless the command changed it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)), QFileDevice::FileModificationTime));
        ASSERT_TRUE(f.setFileTime(accessed, QFileDevice::FileAccessTime));
    }
    const CliResult r = Run({"changefiledate", "--yes", "clip.avi"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QFileInfo info(path);
    EXPECT_EQ(info.lastModified(), QDateTime(QDate(2024, 7, 8), QTime(19, 55, 58)));
    EXPECT_EQ(info.lastRead(), accessed);
}

TEST_F(CliCommand, ConfirmationsFromTheFlags)
{
    const struct {
        const char* name;
        QStringList flags;
        int files;
        int exit;
        bool trashed;
    } cases[] = {
        {"--yes, one file", {"--yes"}, 1, 0, true},
        {"--yes, two files", {"--yes"}, 2, 0, true},
        {"--no", {"--no"}, 2, 1, false},
        {"no flag, stdin not a terminal", {}, 1, 1, false},
        {"no flag, two files", {}, 2, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Folder and trash are emptied for each case, since the same clip names come back and
        // leftovers would falsify both listings. The folder must then be made again because it is
        // the program's working directory.
        QDir(Folder()).removeRecursively();
        QDir(Home() + "/.local/share/Trash").removeRecursively();
        ASSERT_TRUE(QDir().mkpath(Folder()));
        QStringList names;
        for (int i = 0; i < c.files; ++i) {
            names << QStringLiteral("clip%1.avi").arg(i);
            ASSERT_TRUE(CopyClip(TClip::Dated, Path(names.back())));
        }
        // In the cases without a flag the program gets an empty pipe that is closed at once, so no
        // answer can arrive. The expected outcome is that nothing is deleted and the exit code is
        // 1.
        const CliResult r = Run(QStringList{"delete"} + c.flags + names);
        EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
        EXPECT_EQ(Names(), c.trashed ? QStringList() : names);
        EXPECT_EQ(QDir(Trash()).entryList(QDir::Files, QDir::Name), c.trashed ? names : QStringList());
    }
}

TEST_F(CliCommand, ConfirmationsAskedOnATerminal)
{
    if (QStandardPaths::findExecutable("script").isEmpty()) GTEST_SKIP() << "no script(1) to give a terminal";
    ASSERT_TRUE(CopyClip(TClip::Dated, Path("a.avi")));
    ASSERT_TRUE(CopyClip(TClip::Dated, Path("b.avi")));
    // An answer that is no button is asked again; "2" is "Non" for a.avi, "Oui" then takes b.avi.
    const CliResult r =
        RunWithInput({"script", "-qec", CLI + " delete a.avi b.avi", "/dev/null"}, "peut-etre\n2\nOui\n");
    // The option "-e" makes script(1) return the exit code of the program it ran. It is 1 because
    // a.avi was declined, even though b.avi went to the trash. What the program shows on the
    // terminal arrives in r.out.
    EXPECT_EQ(r.exit, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Voulez-vous vraiment supprimer le fichier a.avi ?")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("1. Oui  2. Non  3. Annuler  4. Non à Tous  5. Oui à Tous")) << r.out.toStdString();
    EXPECT_EQ(Names(), QStringList{"a.avi"});
    EXPECT_EQ(QDir(Trash()).entryList(QDir::Files), QStringList{"b.avi"});
}

TEST_F(CliCommand, BadUsageAndFilesTheCommandDoesNotTake)
{
    ASSERT_TRUE(CopyClip(TClip::Dated, Path("clip.avi")));
    ASSERT_TRUE(CopyClip(TClip::NoDate, Path("nodate.avi")));
    // Code 2 covers an unknown command or option, a missing, malformed or unwanted value,
    // contradictory flags and an empty file list. Code 1 covers well-formed lines whose file is
    // absent or has no recording date.
    const struct {
        QStringList args;
        int exit;
    } cases[] = {
        {{"nosuchcommand", "clip.avi"}, 2},
        {{"frequency", "--yes", "clip.avi"}, 2},
        {{"frequency", "--value", "vingt-cinq", "--yes", "clip.avi"}, 2},
        {{"frequency", "--value", "29,9,7", "--yes", "clip.avi"}, 2},
        {{"rename", "--value", "1", "--yes", "clip.avi"}, 2},
        {{"rename", "--yes", "--no", "clip.avi"}, 2},
        {{"rename", "--yes"}, 2},
        {{"rename", "--force", "clip.avi"}, 2},
        {{"rename", "--yes", "absent.avi"}, 1},
        {{"changefiledate", "--yes", "nodate.avi"}, 1},
    };
    for (const auto& c : cases) {
        const CliResult r = Run(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
    }
    // Nothing was touched.
    EXPECT_EQ(Names(), (QStringList{"clip.avi", "nodate.avi"}));
}

} // namespace
