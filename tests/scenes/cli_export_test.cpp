// kalvio-cli running the office exports of a clip's scene file: the documents written beside it,
// and the French error with nothing written when LibreOffice cannot be found.
#include <gtest/gtest.h>

#include "../commands/clisandbox.h"
#include "odfreader.h"

#include <QFile>

#include "dvclip.h"
#include "scenes/scenefile.h"

#include <algorithm>

using namespace odftest;
namespace fixtures = kalvio::fixtures;

namespace {

// Runs the command-line program as a separate process and judges it from outside, by its exit
// code, its error output and the documents it leaves, read back through ZipPart and then ReadSheet
// or ReadTextDocument. Each test starts with a new 125-frame clip and a scene file of three
// untitled scenes beside it. The expected rows, cards and pictures follow from those three scenes,
// so a change to the set-up moves the numbers in the tests.
class CliExport : public CliSandbox {
protected:
    void SetUp() override
    {
        CliSandbox::SetUp();
        fixtures::ClipSpec clipSpec;
        clipSpec.frames = 125;
        ASSERT_TRUE(fixtures::WriteDVClip(Path("clip.avi"), clipSpec));
        // Three untitled scenes: 0–50, 50–100, 100–125.
        kalvio::TwriteScene scn;
        ASSERT_TRUE(scn.Open(Path("clip.avi")));
        // The cap acts on the last scene only: 100 + 50 would give 150, past the clip, so it ends
        // at 125.
        for (int start : {0, 50, 100}) scn.AddScene(kalvio::TSceneClass(start, std::min(start + 50, 125), nullptr));
        scn.Close();
        ASSERT_TRUE(QFile::exists(Path("clip.scn")));
    }
};

TEST_F(CliExport, CalcAndWriterDocumentsBesideTheClip)
{
    CliResult r = Run({"exportooocalc", "--yes", Path("clip.avi")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const Sheet s = ReadSheet(ZipPart(Path("clip.ods"), "content.xml"));
    EXPECT_EQ(s.name, "clip");
    EXPECT_EQ(s.Text(7, 2), "Numéro");
    // The headings are in row 7, so scene n is in row 7 + n: rows 8 to 10, with nothing after
    // them.
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(s.Text(7 + n, 2), QString::number(n));
        EXPECT_EQ(s.At(7 + n, 2).type, "string");
        EXPECT_TRUE(s.Text(7 + n, 8).startsWith(QStringLiteral("Scène %1: ").arg(n))) << s.Text(7 + n, 8).toStdString();
    }
    EXPECT_EQ(s.LastRow(), 10);

    r = Run({"exportooowriter", "--yes", Path("clip.avi")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const TextDocument doc = ReadTextDocument(ZipPart(Path("clip.odt"), "content.xml"));
    EXPECT_EQ(doc.paragraphs.value(0), "clip.avi");
    EXPECT_EQ(doc.images, 3);
    ASSERT_EQ(doc.grid.size(), 1);
    EXPECT_TRUE(doc.grid[0][2].startsWith("Scène n°3\n"));
    // A grid row holds four cards; three scenes leave the fourth cell empty.
    EXPECT_TRUE(doc.grid[0][3].isEmpty());
}

// A scene file written with no scene: the sheet holds the headings and no row, and the export
// succeeds.
TEST_F(CliExport, ZeroSceneFileExportsTheHeadingsOnly)
{
    // Opened and closed without AddScene, this must replace the three scenes saved by SetUp, or
    // the sheet would have rows 8 to 10.
    kalvio::TwriteScene scn;
    ASSERT_TRUE(scn.Open(Path("clip.avi")));
    ASSERT_TRUE(scn.Close());
    const CliResult r = Run({"exportooocalc", "--yes", Path("clip.avi")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const Sheet s = ReadSheet(ZipPart(Path("clip.ods"), "content.xml"));
    EXPECT_EQ(s.Text(7, 2), "Numéro");
    EXPECT_EQ(s.LastRow(), 7);
}

TEST_F(CliExport, WithoutLibreOfficeNothingIsWritten)
{
    const QString emptyPath = dir.filePath("nobin");
    ASSERT_TRUE(QDir().mkpath(emptyPath));
    for (const char* command : {"exportexcel", "exportword"}) {
        SCOPED_TRACE(command);
        // An empty directory as the whole PATH hides any installed soffice. It is set through env,
        // for the child process alone, and env itself is given by its full path.
        const CliResult r = RunWithInput(
            {"/usr/bin/env", "PATH=" + emptyPath, QStringLiteral(KALVIO_CLI), command, "--yes", Path("clip.avi")}, {});
        EXPECT_NE(r.exit, 0);
        // One error, the command's, then its cause.
        const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
        // An assertion that stops the test, since lines[0] and lines[1] are read next.
        ASSERT_EQ(lines.size(), 2) << r.err.toStdString();
        EXPECT_TRUE(lines[0].startsWith("kalvio-cli: Erreur pendant l'exportation des scènes de " + Path("clip.avi")
                                        + " vers "))
            << r.err.toStdString();
        EXPECT_TRUE(lines[1].startsWith("kalvio-cli: cause: ")) << r.err.toStdString();
        EXPECT_TRUE(lines[1].contains("LibreOffice n'est pas installé")) << r.err.toStdString();
    }
    // Checked after both commands, so a document left by either one would show as an extra name.
    EXPECT_EQ(Names(), (QStringList{"clip.avi", "clip.scn"}));
}

} // namespace
