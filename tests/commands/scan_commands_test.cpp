// kalvio-cli running the scene commands on generated clips: scene files by datecode (type 1 and
// type 2) and by interval, subtitles, the scene text export, and `kalvio-cli scenes`.
#include <gtest/gtest.h>

#include "clisandbox.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "dvclip.h"
#include "text/dateformat.h"
#include "text/datetime.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

struct SceneLine {
    int number, start, end;
    QString title, subtitle;
    int thumbnailOffset;
};

class ScanCommands : public CliSandbox {
protected:
    // `kalvio-cli scenes` parsed; exit status in `exit`.
    std::vector<SceneLine> Scenes(const QString& path, int& exit) const
    {
        const CliResult r = Run({"scenes", path});
        exit = r.exit;
        std::vector<SceneLine> lines;
        for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts)) {
            QJsonParseError e;
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8(), &e).object();
            EXPECT_EQ(e.error, QJsonParseError::NoError) << line.toStdString();
            lines.push_back({o["number"].toInt(-1), o["start"].toInt(-1), o["end"].toInt(-1), o["title"].toString(),
                             o["subtitle"].toString(), o["thumbnail_offset"].toInt(-1)});
        }
        return lines;
    }

    static std::vector<std::pair<int, int>> Ranges(const std::vector<SceneLine>& lines)
    {
        std::vector<std::pair<int, int>> out;
        for (const SceneLine& l : lines) out.emplace_back(l.start, l.end);
        return out;
    }
};

// Date of frame f of a clip as the detector's lines print it.
QString FrameText(const ClipSpec& clipSpec, uint32_t frame, const char* picture)
{
    const QDateTime d = ClipFrameDate(clipSpec, frame);
    TDateTime value = 0;
    if (!TryEncodeDateTime(d.date().year(), d.date().month(), d.date().day(), d.time().hour(), d.time().minute(),
                           d.time().second(), 0, value))
        return QString();
    return FormatDateTimeOr(QString::fromLatin1(picture), value, QString());
}

TEST_F(ScanCommands, SceneFileByDateFollowsTheDetectorRules)
{
    const QDateTime t0(QDate(2024, 5, 1), QTime(10, 0, 0));
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        ClipSpec clipSpec;
        clipSpec.dvType = type;
        clipSpec.frames = 350;
        clipSpec.start = t0;
        clipSpec.jumps = {
            {50, t0.addSecs(1 + 4)},  // 4 s after frame 49: no cut
            {100, t0.addSecs(6 + 6)}, // 6 s forward: a cut
            {150, t0.addSecs(3)},     // 10 s back: a cut
        };
        clipSpec.noDate = {{200, 210}, {250, 270}}; // 10 undated frames (one cut), then 20 (two)
        clipSpec.aspect = {{300, true}};
        const QString path = Path(QStringLiteral("rules%1.avi").arg(type));
        ASSERT_TRUE(WriteDVClip(path, clipSpec));

        int exit = -1;
        // Without a scene file: the placeholder over the whole video.
        std::vector<SceneLine> lines = Scenes(path, exit);
        EXPECT_EQ(exit, 0);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].number, 1);
        EXPECT_EQ(Ranges(lines), (std::vector<std::pair<int, int>>{{0, 350}}));
        EXPECT_EQ(lines[0].title, QStringLiteral("Scène unique"));

        const CliResult r = Run({"createscnbydate", "--yes", path});
        ASSERT_EQ(r.exit, 0) << r.err.toStdString();
        ASSERT_TRUE(QFile::exists(Path(QStringLiteral("rules%1.scn").arg(type))));

        lines = Scenes(path, exit);
        EXPECT_EQ(exit, 0);
        const std::vector<std::pair<int, int>> expected = {
            {0, 100}, {100, 150}, {150, 200}, {200, 250}, {250, 270}, {270, 300}, {300, 350},
        };
        EXPECT_EQ(Ranges(lines), expected);
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].number, int(i + 1));
            EXPECT_EQ(lines[i].thumbnailOffset, 0);
        }

        // Run again: the file is replaced, not extended.
        ASSERT_EQ(Run({"createscnbydate", "--yes", path}).exit, 0);
        EXPECT_EQ(Ranges(Scenes(path, exit)), expected);
    }
}

// A copy cut off in the middle of its frames (its indexes lost with the end) is scanned up to
// the last whole frame; a file without DV gives the command's error and no scene file.
TEST_F(ScanCommands, SceneFileByDateOfACutFileAndOfNoDV)
{
    const QDateTime t0(QDate(2024, 5, 1), QTime(10, 0, 0));
    ClipSpec clipSpec;
    clipSpec.frames = 100;
    clipSpec.start = t0;
    clipSpec.jumps = {{30, t0.addSecs(60)}};
    const QString path = Path(QStringLiteral("cut.avi"));
    ASSERT_TRUE(WriteDVClip(path, clipSpec));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(f.size() / 2));
    }
    const CliResult r = Run({"createscnbydate", "--yes", path});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    int exit = -1;
    const std::vector<SceneLine> lines = Scenes(path, exit);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].start, 0);
    EXPECT_EQ(lines[0].end, 30);
    EXPECT_EQ(lines[1].start, 30);
    EXPECT_GE(lines[1].end, 45); // about half the frames are whole
    EXPECT_LE(lines[1].end, 51);

    const QString text = Path(QStringLiteral("notdv.avi"));
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(QByteArray(300000, 'x'));
    t.close();
    const CliResult bad = Run({"createscnbydate", "--yes", text});
    EXPECT_NE(bad.exit, 0);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("notdv.scn"))));
}

TEST_F(ScanCommands, ScenesReportsDamagedFiles)
{
    ClipSpec clipSpec;
    clipSpec.frames = 50;
    const QString path = Path("clip.avi");
    ASSERT_TRUE(WriteDVClip(path, clipSpec));
    ASSERT_EQ(Run({"createscnbyinterval", "--value", "1", "--yes", path}).exit, 0);
    QFile scn(Path("clip.scn"));
    ASSERT_TRUE(scn.open(QIODevice::ReadOnly));
    const QByteArray bytes = scn.readAll();
    scn.close();
    ASSERT_GT(bytes.size(), 100);

    // Cut inside the second scene's record: the first scene, then the error entry.
    ASSERT_TRUE(scn.open(QIODevice::WriteOnly | QIODevice::Truncate));
    scn.write(bytes.left(bytes.size() * 3 / 4));
    scn.close();
    int exit = -1;
    const std::vector<SceneLine> lines = Scenes(path, exit);
    EXPECT_EQ(exit, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().number, 1);
    EXPECT_EQ(lines.back().start, 0);
    EXPECT_EQ(lines.back().end, 0);

    // No file at all, and a missing argument.
    EXPECT_EQ(Run({"scenes", Path("missing.avi")}).exit, 1);
    EXPECT_EQ(Run({"scenes"}).exit, 2);
}

TEST_F(ScanCommands, SceneFileByInterval)
{
    ClipSpec clipSpec;
    clipSpec.frames = 125; // 5 s
    const QString path = Path("five.avi");
    ASSERT_TRUE(WriteDVClip(path, clipSpec));
    const CliResult r = Run(
        {"--set", "FormatAfficherDatecode=dd/mm/yyyy hh:nn:ss", "createscnbyinterval", "--value", "2", "--yes", path});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    int exit = -1;
    const std::vector<SceneLine> lines = Scenes(path, exit);
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(Ranges(lines), (std::vector<std::pair<int, int>>{{0, 50}, {50, 100}, {100, 125}}));
    for (size_t i = 0; i < lines.size(); ++i) {
        // The default titles, the datecode of each scene's first frame read from the video the
        // playback module shows.
        const QString date = ClipFrameDate(clipSpec, uint32_t(lines[i].start)).toString("dd/MM/yyyy hh:mm:ss");
        EXPECT_EQ(lines[i].title, QStringLiteral("Scène %1: %2").arg(i + 1).arg(date));
        EXPECT_TRUE(lines[i].subtitle.startsWith(QStringLiteral("Durée = "))) << lines[i].subtitle.toStdString();
    }

    // An interval of 0 writes nothing.
    ASSERT_TRUE(QFile::remove(Path("five.scn")));
    EXPECT_EQ(Run({"createscnbyinterval", "--value", "0", "--yes", path}).exit, 0);
    EXPECT_FALSE(QFile::exists(Path("five.scn")));
}

TEST_F(ScanCommands, SceneTextExport)
{
    ClipSpec clipSpec;
    clipSpec.frames = 125;
    const QString path = Path("export.avi");
    ASSERT_TRUE(WriteDVClip(path, clipSpec));
    // Without a scene file the command has nothing to do with the file.
    Run({"exportscntext", "--yes", path});
    EXPECT_FALSE(QFile::exists(Path("export_scn.txt")));

    ASSERT_EQ(Run({"createscnbyinterval", "--value", "2", "--yes", path}).exit, 0);
    const CliResult r = Run({"exportscntext", "--yes", path});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    QFile text(Path("export_scn.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(text.readAll()).split(QStringLiteral("\r\n"));
    QStringList sceneRows;
    for (const QString& row : rows)
        if (!row.startsWith(QLatin1String("//")) && !row.isEmpty()) sceneRows.append(row);
    ASSERT_EQ(sceneRows.size(), 3) << rows.join('\n').toStdString();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(sceneRows[i].startsWith(QStringLiteral("  %1, ").arg(i + 1)));
}

TEST_F(ScanCommands, SubtitlesOneEntryPerSecond)
{
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        ClipSpec clipSpec;
        clipSpec.dvType = type;
        clipSpec.frames = 75; // the date advances one second every 25 frames
        clipSpec.start = QDateTime(QDate(2024, 7, 8), QTime(19, 55, 58));
        const QString path = Path(QStringLiteral("srt%1.avi").arg(type));
        ASSERT_TRUE(WriteDVClip(path, clipSpec));
        const CliResult r = Run({"--set", "WhenIncrust=0", "createsrt", "--yes", path});
        ASSERT_EQ(r.exit, 0) << r.err.toStdString();
        QFile srt(Path(QStringLiteral("srt%1.srt").arg(type)));
        ASSERT_TRUE(srt.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(srt.readAll());

        QString expected;
        const char* times[] = {"00:00:00,000", "00:00:01,000", "00:00:02,000", "00:00:03,000"};
        for (int i = 0; i < 3; ++i) {
            expected += QString::number(i + 1) + "\r\n" + times[i] + " --> " + times[i + 1] + "\r\n"
                        + FrameText(clipSpec, uint32_t(25 * i), "ddddd") + "\r\n"
                        + FrameText(clipSpec, uint32_t(25 * i), "tt") + "\r\n\r\n";
        }
        ASSERT_FALSE(FrameText(clipSpec, 0, "tt").isEmpty());
        EXPECT_EQ(text, expected);
    }
}

// The custom overlay lines in subtitles: every file code filled with the file being processed,
// one file after the other in one run.
TEST_F(ScanCommands, SubtitlesFillTheCustomLinesWithEachFile)
{
    ClipSpec pal;
    pal.frames = 25;
    ClipSpec ntsc = pal;
    ntsc.pal = false;
    ntsc.start = pal.start.addDays(3);
    const QString a = Path("alpha.avi"), b = Path("bravo.avi");
    ASSERT_TRUE(WriteDVClip(a, pal));
    ASSERT_TRUE(WriteDVClip(b, ntsc));
    const CliResult r = Run({"--set", "WhatIncrust=2", "--set", "IncrustPerso1=Film %F%E (%C) le %D", "--set",
                             "IncrustPerso2=%T [%I]", "--set", "WhenIncrust=0", "createsrt", "--yes", a, b});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const struct {
        QString video, srt, name;
        const ClipSpec* clip;
        QString picture;
    } cases[] = {{a, Path("alpha.srt"), "alpha", &pal, "720 x 576 (Pal 4x3)"},
                 {b, Path("bravo.srt"), "bravo", &ntsc, "720 x 480 (NTSC 4x3)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const CliResult info = Run({"info", c.video});
        ASSERT_EQ(info.exit, 0) << info.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(info.out.toUtf8()).object();
        const QString codec = o["codec"].toString();
        ASSERT_FALSE(codec.isEmpty()) << info.out.toStdString();
        QFile srt(c.srt);
        ASSERT_TRUE(srt.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(srt.readAll()).split(QStringLiteral("\r\n"));
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines[2], "Film " + c.name + ".avi (" + codec + ") le " + FrameText(*c.clip, 0, "ddddd"));
        EXPECT_EQ(lines[3], "0:00:00:00 [" + c.picture + "]");
        EXPECT_FALSE(lines.join('\n').contains('%')) << lines.join('\n').toStdString();
    }
}

TEST_F(ScanCommands, SubtitlesOnlyAfterEachJump)
{
    // Mode "at each new scene" for 1 s: the lines show from the start and after the 10 s jump,
    // each time for 25 frames at most.
    ClipSpec clipSpec;
    clipSpec.frames = 150;
    const QDateTime t0 = clipSpec.start;
    clipSpec.jumps = {{75, t0.addSecs(3 + 10)}};
    const QString path = Path("jump.avi");
    ASSERT_TRUE(WriteDVClip(path, clipSpec));
    const CliResult r = Run({"--set", "WhenIncrust=2", "--set", "DureeIncrustation=1", "createsrt", "--yes", path});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    QFile srt(Path("jump.srt"));
    ASSERT_TRUE(srt.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(srt.readAll()).split(QStringLiteral("\r\n"));
    QStringList starts;
    for (const QString& line : lines) {
        if (!line.contains(QLatin1String(" --> "))) continue;
        const QString start = line.section(QLatin1String(" --> "), 0, 0);
        const QString end = line.section(QLatin1String(" --> "), 1, 1);
        starts.append(start);
        // Both shown periods end within their second.
        EXPECT_TRUE(end <= QLatin1String("00:00:01,000")
                    || (end > QLatin1String("00:00:03,000") && end <= QLatin1String("00:00:04,000")))
            << line.toStdString();
    }
    ASSERT_FALSE(starts.isEmpty()) << lines.join('\n').toStdString();
    EXPECT_EQ(starts.first(), QStringLiteral("00:00:00,000"));
    EXPECT_TRUE(starts.contains(QStringLiteral("00:00:03,000"))) << lines.join('\n').toStdString();
    for (const QString& start : starts)
        EXPECT_TRUE(start < QLatin1String("00:00:01,000")
                    || (start >= QLatin1String("00:00:03,000") && start < QLatin1String("00:00:04,000")))
            << start.toStdString();
}

} // namespace

namespace {

// Three visibly different shots per clip; two files in one run, so that the cut kept from the
// first file does not shift the second file's first scene.
TEST_F(ScanCommands, SceneFileByContentCutsAtTheShotChanges)
{
    ClipSpec pal;
    pal.frames = 90;
    pal.shots = {30, 61};
    ClipSpec ntsc = pal;
    ntsc.dvType = 1;
    ntsc.pal = false;
    ntsc.shots = {20, 45};
    const QString a = Path("a-pal.avi"), b = Path("b-ntsc.avi");
    ASSERT_TRUE(WriteDVClip(a, pal));
    ASSERT_TRUE(WriteDVClip(b, ntsc));
    const CliResult r = Run({"createscnbycontent", "--yes", a, b});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    int exit = -1;
    // Each scene ends the frame before the next cut; the last one the frame before the last.
    EXPECT_EQ(Ranges(Scenes(a, exit)), (std::vector<std::pair<int, int>>{{0, 29}, {30, 60}, {61, 88}}));
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(Ranges(Scenes(b, exit)), (std::vector<std::pair<int, int>>{{0, 19}, {20, 44}, {45, 88}}));
    EXPECT_EQ(exit, 0);
}

// Two cut-free clips of one length: the second file's only cut is its final call, at the frame
// of the first file's last cut; each still gets one scene over the whole file. A good scene
// file already beside the second clip is replaced by that one, not by an empty list.
TEST_F(ScanCommands, SceneFileByContentOfFilesWithoutCutsCoversEachFile)
{
    ClipSpec clipSpec;
    clipSpec.frames = 40;
    const QString a = Path("a.avi"), b = Path("b.avi");
    ASSERT_TRUE(WriteDVClip(a, clipSpec));
    ASSERT_TRUE(WriteDVClip(b, clipSpec));
    ASSERT_EQ(Run({"createscnbyinterval", "--value", "1", b}).exit, 0);
    int exit = -1;
    ASSERT_GT(Scenes(b, exit).size(), 1u);
    const CliResult r = Run({"createscnbycontent", "--yes", a, b});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    for (const QString& path : {a, b}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(Ranges(Scenes(path, exit)), (std::vector<std::pair<int, int>>{{0, 38}}));
        EXPECT_EQ(exit, 0);
    }
}

} // namespace
