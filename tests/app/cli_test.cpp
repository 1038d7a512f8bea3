// kalvio-cli against files and readings this project did not make: the real camcorder's frames,
// DV written by ffmpeg, a type-1 AVI written by dvgrab, and what mediainfo reports for them.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "dvclip.h"
#include "testtools.h"

using namespace kalvio::fixtures;

namespace {

const QString CLI = QStringLiteral(KALVIO_CLI);
// The compiler joins the two adjacent literals, so the folder macro must expand to a string
// literal as well.
const QString REAL_DV = QStringLiteral(KALVIO_FIXTURES_DIR "/real/sony_good_quality.dv");

// Turns the output of the frames command into one object per non-empty line, in output order. Text
// that does not parse becomes an empty object and still counts, so tests should check fields as
// well as the size.
std::vector<QJsonObject> frameLines(const QByteArray& out)
{
    std::vector<QJsonObject> lines;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty()) lines.push_back(QJsonDocument::fromJson(line).object());
    return lines;
}

// mediainfo's "2019-05-04 13:14:15.000" as the CLI's "2019-05-04T13:14:15".
QString mediaInfoDate(const QString& d) { return d.left(19).replace(' ', 'T'); }
// mediainfo separates drop-frame timecodes with ';'.
QString mediaInfoTimecode(QString tc) { return tc.replace(';', ':'); }

TEST(Cli, UsageAndUnreadableFiles)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("text.avi");
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    // The length is given because the literal contains zero bytes: taken as a C string it would
    // end after five. The result is a well-formed RIFF header whose form is WAVE, so the refusal
    // cannot rest on the first four letters alone.
    t.write("RIFF\x04\x00\x00\x00WAVE", 12);
    t.close();
    const struct {
        QStringList args;
        // 2 stands for bad usage and 1 for a file that cannot be used. Asking for frames past the
        // end is neither: it succeeds and prints nothing.
        int exit;
    } cases[] = {
        {{}, 2},
        {{"bogus"}, 2},
        {{"frames"}, 2},
        {{"frames", REAL_DV, "--from"}, 2},
        {{"frames", REAL_DV, "--count", "-3"}, 2},
        {{"frames", REAL_DV, "--from", "x"}, 2},
        {{"frames", REAL_DV, "other"}, 2},
        {{"avi"}, 2},
        {{"avi", REAL_DV, REAL_DV}, 2},
        {{"frames", dir.filePath("absent.avi")}, 1},
        {{"frames", text}, 1},
        {{"avi", dir.filePath("absent.avi")}, 1},
        {{"avi", text}, 1},
        {{"avi", REAL_DV}, 1},
        {{"frames", REAL_DV, "--from", "99"}, 0},
    };
    for (const auto& c : cases) {
        const RunResult r = RunProgram(CLI, c.args);
        // Without a started process the exit code would mean nothing, so the remaining cases are
        // not worth running.
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exitCode, c.exit) << qPrintable(c.args.join(' '));
        if (c.exit != 0) {
            // One French line on stderr (usage text may follow for bad usage).
            EXPECT_TRUE(r.err.startsWith("kalvio-cli: ")) << qPrintable(c.args.join(' '));
        } else {
            EXPECT_TRUE(r.out.isEmpty());
        }
    }
}

TEST(Cli, RealCamcorderFrames)
{
    const RunResult r = RunProgram(CLI, {"frames", REAL_DV});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const auto lines = frameLines(r.out);
    ASSERT_EQ(lines.size(), 5u);
    const QJsonObject& f = lines[0];
    EXPECT_EQ(f.value("frame").toInt(), 0);
    EXPECT_EQ(f.value("datecode").toString(), "2024-07-08T19:55:58");
    EXPECT_EQ(f.value("timecode").toString(), "00:00:02:17");
    // The default of true makes a missing field fail the check, where the usual default of false
    // would let it pass.
    EXPECT_EQ(f.value("wide").toBool(true), false);
    EXPECT_EQ(f.value("system").toString(), "525/60");
    EXPECT_EQ(f.value("audio_rate").toInt(), 32000);
    EXPECT_EQ(f.value("audio_bits").toInt(), 12);
    // Four frames after 02:17, so the timecode has advanced by exactly one per frame.
    EXPECT_EQ(lines[4].value("timecode").toString(), "00:00:02:21");

    // The frame number stays the position in the file, not in the selection: the single line must
    // say 3, with timecode 17 + 3 = 20.
    const auto some = frameLines(RunProgram(CLI, {"frames", REAL_DV, "--from", "3", "--count", "1"}).out);
    ASSERT_EQ(some.size(), 1u);
    EXPECT_EQ(some[0].value("frame").toInt(), 3);
    EXPECT_EQ(some[0].value("timecode").toString(), "00:00:02:20");
}

TEST(Cli, GeneratedClipGapsAndNulls)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 12;
    // The end is excluded, so frames 4 and 5 lose their date and frame 6 has one again.
    clipSpec.noDate = {{4, 6}};
    // The picture becomes wide at frame 8 and stays so to the end of the clip.
    clipSpec.aspect = {{8, true}};
    const QString path = dir.filePath("clip.avi");
    ASSERT_TRUE(WriteDVClip(path, clipSpec));
    const auto lines = frameLines(RunProgram(CLI, {"frames", path}).out);
    ASSERT_EQ(lines.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(lines[i].value("frame").toInt(), i);
        // The field has to be present and null on undated frames, because isNull() is false for a
        // field that is missing.
        EXPECT_EQ(lines[i].value("datecode").isNull(), i == 4 || i == 5) << i;
        EXPECT_EQ(lines[i].value("wide").toBool(), i >= 8) << i;
        EXPECT_EQ(lines[i].value("system").toString(), "625/50");
    }
}

// DV with recording-date packs written by ffmpeg, wrapped into AVI by ffmpeg (type 2), and the
// same stream captured by dvgrab into a type-1 AVI.
TEST(Cli, AgreesWithMediaInfoOnFilesFromOtherWriters)
{
    QTemporaryDir dir;
    const QString dv = dir.filePath("ffmpeg.dv"), avi = dir.filePath("ffmpeg.avi");
    RunResult r = RunProgram("ffmpeg", {"-nostdin",
                                        "-v",
                                        "error",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "testsrc=size=720x480:rate=30000/1001",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "anullsrc=r=48000:cl=stereo",
                                        "-t",
                                        "1",
                                        "-c:v",
                                        "dvvideo",
                                        "-pix_fmt",
                                        "yuv411p",
                                        "-c:a",
                                        "pcm_s16le",
                                        "-metadata",
                                        "creation_time=2019-05-04T13:14:15Z",
                                        "-timecode",
                                        "01:02:03;04",
                                        "-f",
                                        "dv",
                                        dv});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Only the container changes here, so the date and timecode read from the AVI are those
    // encoded in the DV stream.
    r = RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-i", dv, "-c", "copy", avi});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    r = GrabTypeOne(dv, dir.filePath("grab"));
    const QString grabbed = dir.filePath("grab001.avi");
    ASSERT_TRUE(QFile::exists(grabbed)) << r.err.constData();

    for (const QString& file : {avi, grabbed}) {
        SCOPED_TRACE(file.toStdString());
        const QJsonObject general = MediaInfoTrack(file, "General");
        const QJsonObject video = MediaInfoTrack(file, "Video");
        // Stops here if mediainfo gave no video track, rather than comparing against empty
        // readings below.
        ASSERT_FALSE(video.isEmpty());

        const auto lines = frameLines(RunProgram(CLI, {"frames", file}).out);
        // mediainfo gives its numbers as text, hence the conversion. The match also guarantees a
        // first line to index when the count is not zero.
        ASSERT_EQ(lines.size(), size_t(general.value("FrameCount").toString().toUInt()));
        EXPECT_EQ(lines[0].value("datecode").toString(), mediaInfoDate(general.value("Recorded_Date").toString()));
        // The comparison above would also hold if both sides were empty. The known date given to
        // ffmpeg rules that out.
        EXPECT_EQ(lines[0].value("datecode").toString(), "2019-05-04T13:14:15");
        EXPECT_EQ(lines[0].value("timecode").toString(),
                  mediaInfoTimecode(video.value("TimeCode_FirstFrame").toString()));
        EXPECT_EQ(lines[0].value("system").toString(),
                  video.value("Standard").toString() == "NTSC" ? "525/60" : "625/50");

        const RunResult a = RunProgram(CLI, {"avi", file});
        ASSERT_EQ(a.exitCode, 0);
        const QJsonObject info = QJsonDocument::fromJson(a.out).object();
        EXPECT_TRUE(info.value("valid").toBool());
        const QJsonArray streams = info.value("streams").toArray();
        int mediaInfoStreams = 0;
        // The comparison adds 1 for each track except the General one, which describes the file
        // and not a stream.
        for (const auto& t : MediaInfoTracks(file))
            mediaInfoStreams += t.toObject().value("@type").toString() != "General";
        const QJsonObject first = streams.at(0).toObject();
        // In type 1, video and sound share a single stream, so the stream count cannot equal the
        // number of tracks mediainfo lists. The counts and the codec name are compared only for
        // the other layout.
        if (first.value("type").toString() == "iavs") {
            // One interleaved stream: mediainfo lists its video and the audio inside the DV.
            EXPECT_EQ(file, grabbed);
            EXPECT_EQ(streams.size(), 1);
        } else {
            EXPECT_EQ(streams.size(), mediaInfoStreams);
            EXPECT_EQ(first.value("handler").toString(), video.value("CodecID").toString());
        }
        EXPECT_EQ(info.value("codec").toString(), "dvsd");
        // The header stores the frame rate as a fraction: 30000 / 1001 is about 29.97003, while
        // mediainfo prints a rounded decimal. The tolerance covers that rounding.
        EXPECT_NEAR(first.value("rate").toDouble() / first.value("scale").toDouble(),
                    video.value("FrameRate").toString().toDouble(), 0.001);
        // The length of the first stream is counted in frames, so it must equal the video frame
        // count in both layouts.
        EXPECT_EQ(first.value("length").toInt(), video.value("FrameCount").toString().toInt());
    }
}

} // namespace
