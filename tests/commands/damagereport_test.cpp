// The damaged-frames report: its French text, its count read back for the information panel, and
// the catalogue command writing "NAME_dommages.txt" where the conversions put their files.
#include <gtest/gtest.h>

#include <QFile>

#include "clisandbox.h"
#include "commands/damagereport.h"
#include "dv/dvhealth.h"
#include "dvclip.h"
#include "testtools.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

// The timecode is 00:01:02 plus the frame number modulo 25, so frame 3 gives 00:01:02:03 and
// frames 15 and 40 both give 00:01:02:15. Timecode and date are filled in even when their flag is
// false, so a text that ignored the flags would show a value where "sans timecode" or "sans
// datecode" is expected.
TDVFramePlace Place(uint32_t frame, bool timecode, bool date)
{
    TDVFramePlace p;
    p.frame = frame;
    p.hasTimecode = timecode;
    p.timecode = {0, 1, 2, uint8_t(frame % 25)};
    p.hasDatecode = date;
    p.recDateTime = {2024, 7, 8, 19, 55, 58};
    return p;
}

// A file that can't be opened gives an empty string, so a report that was not written fails the
// comparisons that follow. Without the Text flag the \r\n line ends are kept, and the tests
// compare them.
QString ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class DamageReportCommand : public CliSandbox {};

} // namespace

TEST(DamageReport, TextOfAFileWithDamage)
{
    TDVHealth h;
    h.frames = 250;
    h.damagedFrames = 4;
    h.fullyConcealed = 1;
    h.damagedBlocks = 1626;
    h.unconcealedBlocks = 1;
    h.audioErrors = 3;
    h.droppedFrames = 3;
    h.repeatedTimecodes = 1;
    h.dateMissing = 2;
    // A run is its first place and its last frame, both included: 3 to 5 is three images, 9 to 9
    // is one and takes the singular form. Together they make the 4 of damagedFrames.
    h.runs = {{Place(3, true, true), 5}, {Place(9, false, false), 9}};
    // A drop is the first frame after the gap and the number of images lost before it; 2 + 1 gives
    // the 3 of droppedFrames.
    h.drops = {{Place(15, true, true), 2}, {Place(40, true, false), 1}};
    const QString text = DamageReportText("/vidéos/noël.avi", h);
    EXPECT_EQ(text,
              QStringLiteral("Rapport des images endommagées\r\n"
                             "Fichier : /vidéos/noël.avi\r\n"
                             "\r\n"
                             "Images lues : 250\r\n"
                             "Images endommagées : 4\r\n"
                             "Images entièrement masquées : 1\r\n"
                             "Blocs vidéo en erreur : 1626, dont 1 non masqués\r\n"
                             "Échantillons audio en erreur : 3\r\n"
                             "Images perdues à la capture : 3\r\n"
                             "Timecodes répétés : 1\r\n"
                             "Ruptures de timecode : 0\r\n"
                             "Images sans date d'enregistrement : 2\r\n"
                             "\r\n"
                             "Passages endommagés : 2\r\n"
                             "  images 3 à 5 (3 images) : timecode 00:01:02:03, datecode 08/07/2024 19:55:58\r\n"
                             "  image 9 : sans timecode, sans datecode\r\n"
                             "\r\n"
                             "Images perdues : 3\r\n"
                             "  2 images avant l'image 15 : timecode 00:01:02:15, datecode 08/07/2024 19:55:58\r\n"
                             "  1 image avant l'image 40 : timecode 00:01:02:15, sans datecode\r\n"));
}

TEST(DamageReport, TextOfACleanFileAndItsCount)
{
    TDVHealth h;
    h.frames = 12;
    // The test above leaves this count unset and its exact text has no line for it; here the line
    // must appear.
    h.otherFrames = 2;
    const QString text = DamageReportText("/v/clip.avi", h);
    EXPECT_TRUE(text.contains("Images d'un autre format que le DV : 2\r\n"));
    EXPECT_TRUE(text.contains("Images endommagées : 0\r\n"));
    EXPECT_TRUE(text.endsWith("Aucun passage endommagé, aucune image perdue.\r\n"));

    QTemporaryDir dir;
    const QString report = dir.filePath("clip_dommages.txt");
    // The QFile closes when the lambda returns, so the content is on disk before the count is
    // read. A failed ASSERT_TRUE leaves the lambda, not the test.
    const auto write = [&](const QString& content) {
        QFile f(report);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content.toUtf8());
    };
    // -1 means that no count could be read, which keeps a missing report apart from the 0 of an
    // undamaged file.
    EXPECT_EQ(DamageReportCount(report), -1) << "no report";
    write(text);
    EXPECT_EQ(DamageReportCount(report), 0);
    h.damagedFrames = 1234;
    write(DamageReportText("/v/clip.avi", h));
    EXPECT_EQ(DamageReportCount(report), 1234);
    // The label is there but no number follows it; the text after this one lacks the label as
    // well. Both count as no report.
    write("Images endommagées : beaucoup\r\n");
    EXPECT_EQ(DamageReportCount(report), -1);
    write("un autre texte\n");
    EXPECT_EQ(DamageReportCount(report), -1);
}

TEST_F(DamageReportCommand, WritesTheReportWhereTheConversionsWriteAndLeavesTheVideo)
{
    ClipSpec clipSpec;
    clipSpec.frames = 20;
    // Frames 2 and 3 touch and make one passage; frame 12 has audio errors alone and still counts,
    // hence 3 damaged frames. The blocks are 3 + 1 = 4, and the three with sta 0x7 are those
    // reported as not concealed.
    clipSpec.damage = {{.frame = 2, .sequence = 0, .firstBlock = 0, .blocks = 3, .sta = 0x7},
                       {.frame = 3, .sequence = 4, .firstBlock = 50, .blocks = 1, .sta = 0x2},
                       {.frame = 12, .channel = 0, .firstSample = 10, .samples = 2}};
    // One timecode is skipped before frame 8, so from there the timecodes run one ahead: frame 8
    // reads 00:00:00:09 and frame 12 reads 00:00:00:13, while frame 2 still reads 00:00:00:02.
    clipSpec.timecodeSkips = {{8, 1}};
    QString error;
    const QString video = Path("fête.avi");
    ASSERT_TRUE(WriteDVClip(video, clipSpec, &error)) << error.toStdString();
    const QByteArray before = FileSha1(video);

    const CliResult beside = Run({"--no-prefs", "damagereport", "--yes", video});
    ASSERT_EQ(beside.exit, 0) << beside.err.toStdString();
    const QString report = ReadAll(Path("fête_dommages.txt"));
    EXPECT_TRUE(report.startsWith("Rapport des images endommagées\r\nFichier : " + video + "\r\n"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("Images lues : 20\r\n"));
    EXPECT_TRUE(report.contains("Images endommagées : 3\r\n"));
    EXPECT_TRUE(report.contains("Blocs vidéo en erreur : 4, dont 3 non masqués\r\n"));
    EXPECT_TRUE(report.contains("Échantillons audio en erreur : 2\r\n"));
    EXPECT_TRUE(report.contains("Images perdues à la capture : 1\r\n"));
    EXPECT_TRUE(report.contains("  images 2 à 3 (2 images) : timecode 00:00:00:02, datecode 08/07/2024 19:55:58\r\n"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("  image 12 : timecode 00:00:00:13"));
    EXPECT_TRUE(report.contains("  1 image avant l'image 8 : timecode 00:00:00:09"));
    EXPECT_EQ(DamageReportCount(Path("fête_dommages.txt")), 3);
    EXPECT_EQ(FileSha1(video), before) << "the video is only read";

    // With SameFolder off the report goes to the save folder, like a converted file.
    const QString saveFolder = dir.filePath("rapports");
    ASSERT_TRUE(QDir().mkpath(saveFolder));
    const CliResult saved = Run(
        {"--no-prefs", "--set", "SameFolder=0", "--set", "DossierSave=" + saveFolder, "damagereport", "--yes", video});
    ASSERT_EQ(saved.exit, 0) << saved.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(saveFolder + "/fête_dommages.txt"));
    // The two reports are identical because the text names the video and not the place the report
    // is written to.
    EXPECT_EQ(ReadAll(saveFolder + "/fête_dommages.txt"), report);
}
