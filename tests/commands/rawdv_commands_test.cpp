// Raw DV files (".dv", ".dif", as Linux capture tools write them) through kalvio-cli: listed and
// probed from their own bytes, scanned and cut into scenes, converted to AVI with their packs,
// and refused with a reason by the commands that need an AVI file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include "clisandbox.h"
#include "dvclip.h"
#include "testtools.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

// Reads just the first line of the output. Unparsable or empty output gives an empty object rather
// than a failure, and its missing keys then read as 0, false or an empty string. The tests
// therefore check the exit status or the line count before relying on most of the fields.
QJsonObject FirstJson(const QString& out)
{
    return QJsonDocument::fromJson(out.section(QLatin1Char('\n'), 0, 0).toUtf8()).object();
}

class RawDVCommands : public CliSandbox {
protected:
    // PAL 4:3, 48 kHz, two recordings a day apart: frames 0–29 and 30–59.
    static ClipSpec TwoDays()
    {
        ClipSpec c;
        c.frames = 60;
        c.start = QDateTime(QDate(2023, 5, 6), QTime(14, 0, 0));
        c.jumps = {{30, QDateTime(QDate(2023, 5, 7), QTime(9, 30, 0))}};
        // The picture changes on the same frame as the date, so a scan by date and a scan by
        // content should both cut at frame 30.
        c.shots = {30};
        return c;
    }
    QString RawClip(const QString& name, const ClipSpec& clipSpec)
    {
        QString error;
        // gtest's ASSERT macros need a function returning void, so a failed write is recorded here
        // and the path still goes back to the caller, which carries on.
        EXPECT_TRUE(WriteRawDV(Path(name), clipSpec, &error)) << error.toStdString();
        return Path(name);
    }
    // Every frame as `kalvio-cli frames` prints it.
    QStringList Frames(const QString& path)
    {
        const CliResult r = Run({"frames", path});
        EXPECT_EQ(r.exit, 0) << r.err.toStdString();
        return r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

TEST_F(RawDVCommands, IsListedAndShownWithItsDatecode)
{
    RawClip("tape.dv", TwoDays());
    RawClip("other.DIF", TwoDays());
    // Creates an empty file that the listing must leave out; the temporary QFile closes it at the
    // end of the statement.
    ASSERT_TRUE(QFile(Path("notes.txt")).open(QIODevice::WriteOnly));

    const CliResult list = Run({"list", Folder()});
    ASSERT_EQ(list.exit, 0) << list.err.toStdString();
    // The exact comparison covers three things: the upper-case extension is accepted, the text
    // file is absent, and the order is by name, since tape.dv was written first.
    EXPECT_EQ(list.out.split('\n', Qt::SkipEmptyParts), (QStringList{Path("other.DIF"), Path("tape.dv")}));

    const CliResult info = Run({"info", Path("tape.dv")});
    ASSERT_EQ(info.exit, 0) << info.err.toStdString();
    const QJsonObject e = FirstJson(info.out);
    EXPECT_EQ(e["datecode"].toString(), "2023-05-06T14:00:00");
    EXPECT_EQ(e["timecode_text"].toString(), "00.00.00.00");
    EXPECT_EQ(e["codec"].toString(), "dvsd");
    EXPECT_TRUE(e["is_dv"].toBool());
    EXPECT_TRUE(e["raw_dv"].toBool());
    EXPECT_TRUE(e["dv_type"].isNull()); // DV of neither AVI type
    EXPECT_EQ(e["system"].toString(), "PAL");
    EXPECT_EQ(e["picture_text"].toString(), "720 x 576 (Pal");
    EXPECT_EQ(e["frames"].toInt(), 60);
    // Durations count units of 100 ns. One PAL frame lasts 1/25 s, or 400000 units, so 60 frames
    // make 24000000 units, which is 2.4 s.
    EXPECT_EQ(e["duration"].toInteger(), 60 * 400000);
    EXPECT_EQ(e["audio_text"].toString(), "48000Hz 16 bits  stéréo");
    // The stem is the first frame's date and time with the separators dropped.
    EXPECT_EQ(e["key_stem"].toString(), "20230506140000");
}

TEST_F(RawDVCommands, NtscTwelveBitSoundIsReadFromTheFrames)
{
    ClipSpec c;
    c.pal = false;
    c.wide = true;
    // Only the rate is set here; the 12-bit sample size expected below comes with it.
    c.audioRate = 32000;
    c.frames = 30;
    const CliResult info = Run({"info", RawClip("ntsc.dv", c)});
    ASSERT_EQ(info.exit, 0) << info.err.toStdString();
    const QJsonObject e = FirstJson(info.out);
    EXPECT_EQ(e["system"].toString(), "NTSC");
    EXPECT_TRUE(e["wide"].toBool());
    EXPECT_EQ(e["frames"].toInt(), 30);
    EXPECT_EQ(e["audio_text"].toString(), "32000Hz 12(16) bits  stéréo");
}

TEST_F(RawDVCommands, IsCutIntoScenesByDateAndByContent)
{
    const QString dv = RawClip("tape.dv", TwoDays());
    const CliResult byDate = Run({"createscnbydate", "--yes", dv});
    ASSERT_EQ(byDate.exit, 0) << byDate.err.toStdString();
    CliResult scenes = Run({"scenes", dv});
    ASSERT_EQ(scenes.exit, 0) << scenes.err.toStdString();
    QStringList lines = scenes.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << scenes.out.toStdString();
    EXPECT_EQ(FirstJson(lines[0])["start"].toInt(), 0);
    // A scene found by date ends on the frame where the next one starts, so the end is exclusive:
    // 0 to 30, then 30 onwards.
    EXPECT_EQ(FirstJson(lines[0])["end"].toInt(), 30);
    EXPECT_EQ(FirstJson(lines[1])["start"].toInt(), 30);

    // Without this removal, a content scan that wrote nothing would still pass on the scenes left
    // by the date scan.
    ASSERT_TRUE(QFile::remove(Path("tape.scn")));
    const CliResult byContent = Run({"createscnbycontent", "--yes", dv});
    ASSERT_EQ(byContent.exit, 0) << byContent.err.toStdString();
    scenes = Run({"scenes", dv});
    lines = scenes.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << scenes.out.toStdString();
    // Only the start is compared. Scenes cut by content end one frame before the next cut, as the
    // scan command tests show, so the first one would not end at 30 as it does by date.
    EXPECT_EQ(FirstJson(lines[1])["start"].toInt(), 30);

    const CliResult srt = Run({"createsrt", "--yes", dv});
    ASSERT_EQ(srt.exit, 0) << srt.err.toStdString();
    EXPECT_TRUE(QFileInfo(Path("tape.srt")).size() > 0);
}

// Both conversions write AVI whose every frame carries the source frame's packs.
TEST_F(RawDVCommands, ConvertsToEitherTypeKeepingEveryFramesPacks)
{
    const QString dv = RawClip("tape.dv", TwoDays());
    const QStringList source = Frames(dv);
    // Guards the comparisons in the loop: two empty frame lists would also be equal.
    ASSERT_EQ(source.size(), 60);
    const struct {
        const char* script;
        const char* written;
        int dvType;
    } cases[] = {{"converttype2", "tape_type2.avi", 2}, {"converttype1", "tape_type1.avi", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const CliResult r = Run({c.script, "--yes", dv});
        ASSERT_EQ(r.exit, 0) << r.err.toStdString();
        // Compares the printed lines one by one, so a lost, added or reordered frame fails as well
        // as a changed pack.
        EXPECT_EQ(Frames(Path(c.written)), source);
        const CliResult info = Run({"info", Path(c.written)});
        const QJsonObject e = FirstJson(info.out);
        // The type is null for the raw file and becomes a number once the frames are in an AVI.
        EXPECT_EQ(e["dv_type"].toInt(), c.dvType);
        EXPECT_FALSE(e["raw_dv"].toBool());
        EXPECT_EQ(e["frames"].toInt(), 60);
        EXPECT_EQ(MediaInfoTrack(Path(c.written), "Video").value("Format").toString(), "DV");
        // Has ffmpeg decode the whole file and discard the result, as a check by a reader
        // independent of kalvio.
        const RunResult ff = RunProgram("ffmpeg", {"-v", "error", "-i", Path(c.written), "-f", "null", "-"});
        EXPECT_EQ(ff.exitCode, 0) << ff.err.toStdString();
    }
}

// The commands that need an AVI file say why and leave the file as it was.
TEST_F(RawDVCommands, CommandsThatNeedAnAviFileRefuseItWithTheirCause)
{
    const QString dv = RawClip("tape.dv", TwoDays());
    const QByteArray before = FileSha1(dv);
    // The hash shows that the clip is unchanged; the folder's names also reveal any output file
    // left behind by a refused command.
    const QStringList names = Names();
    const struct {
        QStringList args;
    } cases[] = {
        {{"codec", "--value", "dvsd", "--yes"}},
        {{"frequency", "--value", "25", "--yes"}},
        {{"fixtype2", "--yes"}},
        {{"convertntsc", "--yes"}},
        {{"convert16x9", "--yes"}},
        {{"extractaudio", "--yes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The clip goes last, after the command and its options.
        const CliResult r = Run(c.args + QStringList{dv});
        EXPECT_EQ(r.exit, 1);
        // The whole error output must match: one line naming the file, then one giving the cause.
        EXPECT_EQ(r.err, QStringLiteral("kalvio-cli: Le fichier %1 n'est pas un fichier AVI\n"
                                        "kalvio-cli: cause: convertissez-le d'abord en AVI (type 1 ou 2)\n")
                             .arg(dv));
        EXPECT_EQ(FileSha1(dv), before);
        EXPECT_EQ(Names(), names);
    }
}

// The steps share one clip and their order matters: the text export needs the scene file written
// by the interval command, and deletion comes last because it takes the clip away.
TEST_F(RawDVCommands, FileDatesIntervalsExportsTheFrameViewAndDeletionTakeIt)
{
    const QString dv = RawClip("tape.dv", TwoDays());
    const CliResult date = Run({"changefiledate", "--yes", dv});
    ASSERT_EQ(date.exit, 0) << date.err.toStdString();
    // The file takes the date of its first frame, not that of the second recording.
    EXPECT_EQ(QFileInfo(dv).lastModified(), QDateTime(QDate(2023, 5, 6), QTime(14, 0, 0)));

    const CliResult interval = Run({"createscnbyinterval", "--value", "1", "--yes", dv});
    ASSERT_EQ(interval.exit, 0) << interval.err.toStdString();
    // The short remainder keeps a scene of its own: 0 to 25, 25 to 50 and 50 to 60.
    EXPECT_EQ(Run({"scenes", dv}).out.split('\n', Qt::SkipEmptyParts).size(), 3); // 60 frames, 25 a scene
    const CliResult text = Run({"exportscntext", "--yes", dv});
    ASSERT_EQ(text.exit, 0) << text.err.toStdString();
    QFile exported(Path("tape_scn.txt"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QString exportedText = QString::fromUtf8(exported.readAll());
    // The export names the video in lower case.
    EXPECT_TRUE(exportedText.contains(dv, Qt::CaseInsensitive)) << exportedText.toStdString();

    // Frames 10 and 40 show the backgrounds of their shots.
    QImage pictures[2];
    for (int i = 0; i < 2; ++i) {
        const QString png = Path(QString("f%1.png").arg(i));
        const CliResult frame = Run({"frame", dv, "--at", i == 0 ? "10" : "40", "-o", png});
        ASSERT_EQ(frame.exit, 0) << frame.err.toStdString();
        pictures[i] = QImage(png);
        // An image that failed to load has size 0 x 0, so this also catches an unreadable PNG.
        EXPECT_EQ(pictures[i].size(), QSize(720, 576));
    }
    // Frames 10 and 40 lie on either side of the shot change at 30, so equal corner pixels would
    // mean that the requested position was ignored.
    EXPECT_NE(pictures[0].pixel(5, 5), pictures[1].pixel(5, 5));

    const CliResult removed = Run({"delete", "--yes", dv});
    ASSERT_EQ(removed.exit, 0) << removed.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dv));
    // Deletion moves the clip to the trash under its own name instead of erasing it.
    EXPECT_TRUE(QFileInfo::exists(Trash() + "/tape.dv"));
}

TEST_F(RawDVCommands, RenamesKeepTheDvExtension)
{
    const QString dv = RawClip("tape_type2.dv", TwoDays());
    const CliResult shorten = Run({"shorten", "--yes", dv});
    ASSERT_EQ(shorten.exit, 0) << shorten.err.toStdString();
    // The type suffix is dropped, and as this is the folder's whole content, the old name must be
    // gone.
    EXPECT_EQ(Names(), QStringList{"tape.dv"});
    const CliResult datecode = Run({"adddatecode", "--yes", Path("tape.dv")});
    ASSERT_EQ(datecode.exit, 0) << datecode.err.toStdString();
    // Keeps first() from being called on an empty list, and shows that the file was renamed, not
    // copied.
    ASSERT_EQ(Names().size(), 1);
    EXPECT_TRUE(Names().first().endsWith(".dv")) << Names().first().toStdString();
    // An untouched tape.dv would pass the extension check, so this proves that the name did
    // change.
    EXPECT_NE(Names().first(), "tape.dv");
}

} // namespace
