// kalvio-cli info: entries built with the real probe, checked against the texts they must show
// and against mediainfo's readings of files other programs wrote.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "avi/avipatch.h"
#include "avi/riff.h"
#include "dvclip.h"
#include "testtools.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

const QString CLI = QStringLiteral(KALVIO_CLI);

// One object per line of output, in the order printed. The exit code is handed back and not
// checked here, because some tests pass files that must fail.
std::vector<QJsonObject> infoOf(const QStringList& files, int* exitCode = nullptr)
{
    const RunResult r = RunProgram(CLI, QStringList{"info"} + files);
    if (exitCode) *exitCode = r.exitCode;
    std::vector<QJsonObject> out;
    for (const QByteArray& line : r.out.split('\n'))
        if (!line.isEmpty()) out.push_back(QJsonDocument::fromJson(line).object());
    return out;
}

// The first fields describe the clip to write, those from picture on the texts and numbers
// expected for it.
struct EntryCase {
    const char* name;
    int type;
    bool pal, wide, dated;
    uint32_t rate;
    const char* picture;
    const char* aspect;
    // The height shown at a width of 720 for the aspect, not the stored 576 or 480: 720 * 3 / 4 =
    // 540 and 720 * 9 / 16 = 405.
    int height;
    double fps;
    const char* audio;
    const char* datecodeText;
    const char* stem;
};

TEST(CliInfo, GeneratedClipsShowTheirTexts)
{
    const EntryCase cases[] = {
        {"t2-pal-43", 2, true, false, true, 48000, "720 x 576 (Pal", " 4x3)", 540, 25,
         "48000Hz 16 bits  st\u00e9r\u00e9o", " 08/07/2024 19:55:58", "20240708195558"},
        {"t1-ntsc-169", 1, false, true, true, 32000, "720 x 480 (NTSC", " 16x9)", 405, 30000.0 / 1001,
         "32000Hz 12(16) bits  st\u00e9r\u00e9o", " 08/07/2024 19:55:58", "20240708195558"},
        {"t2-ntsc-169-undated", 2, false, true, false, 48000, "720 x 480 (NTSC", " 16x9)", 405, 29.97,
         "48000Hz 16 bits  st\u00e9r\u00e9o", "N/A", "N/A"},
        {"t1-pal-43-undated", 1, true, false, false, 48000, "720 x 576 (Pal", " 4x3)", 540, 25,
         "48000Hz 16 bits  st\u00e9r\u00e9o", "N/A", "N/A"},
    };
    QTemporaryDir dir;
    QStringList files;
    for (const auto& c : cases) {
        ClipSpec clipSpec;
        clipSpec.dvType = c.type;
        clipSpec.pal = c.pal;
        clipSpec.wide = c.wide;
        clipSpec.audioRate = c.rate;
        // Two seconds in both systems: 50 frames at 25 per second, 60 at 29.97. The same duration
        // text is therefore expected of all the clips.
        clipSpec.frames = c.pal ? 50 : 60;
        clipSpec.timecodeStart = {1, 2, 3, 4};
        // Covers the whole clip, so that no later frame can lend its date to the entry.
        if (!c.dated) clipSpec.noDate = {{0, clipSpec.frames}};
        files << dir.filePath(QString(c.name) + ".avi");
        ASSERT_TRUE(WriteDVClip(files.back(), clipSpec));
    }
    // Starts at a value the test does not accept, so a code that was not filled in shows.
    int exit = -1;
    const auto entries = infoOf(files, &exit);
    EXPECT_EQ(exit, 0);
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i) {
        const EntryCase& c = cases[i];
        const QJsonObject& e = entries[i];
        SCOPED_TRACE(c.name);
        // Entries come back in the order of the arguments, which is what lets index i pair a case
        // with its entry.
        EXPECT_EQ(e["path"].toString(), files[int(i)]);
        EXPECT_EQ(e["codec"].toString(), "dvsd");
        EXPECT_TRUE(e["is_dv"].toBool());
        EXPECT_EQ(e["dv_type"].toInt(), c.type);
        EXPECT_EQ(e["system"].toString(), c.pal ? "PAL" : "NTSC");
        EXPECT_EQ(e["wide"].toBool(), c.wide);
        EXPECT_EQ(e["picture_text"].toString(), c.picture);
        EXPECT_EQ(e["aspect_text"].toString(), c.aspect);
        EXPECT_EQ(e["width"].toInt(), 720);
        EXPECT_EQ(e["height"].toInt(), c.height);
        // The tolerance is tight enough to tell 30000/1001 = 29.97003 from 29.97. The NTSC clip of
        // type 1 must give the fraction and the one of type 2 the rounded rate.
        EXPECT_NEAR(e["fps"].toDouble(), c.fps, 1e-9);
        EXPECT_EQ(e["frames"].toInt(), c.pal ? 50 : 60);
        EXPECT_EQ(e["duration_text"].toString(), "2s 00fr");
        EXPECT_EQ(e["audio_text"].toString(), c.audio);
        EXPECT_EQ(e["timecode_text"].toString(), "01.02.03.04");
        EXPECT_EQ(e["datecode_text"].toString(), c.datecodeText);
        // The stem is the date as year, month, day, hour, minute and second without separators, or
        // N/A for DV without a date.
        EXPECT_EQ(e["key_stem"].toString(), c.stem);
        EXPECT_EQ(e["datecode"].isNull(), !c.dated);
        // Just the beginning is compared: the sort key may go on after the stem.
        EXPECT_TRUE(e["sort_keys"].toObject()["datecode"].toString().startsWith(c.stem));
    }

    // The display format of the datecode is a setting.
    const RunResult r = RunProgram(CLI, {"--set", "FormatAfficherDatecode=dddddd", "info", files[0]});
    // Given with --set, the format applies to this one call; six d's give the long date, here in
    // French.
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object()["datecode_text"].toString(), "lundi 8 juillet 2024");
}

TEST(CliInfo, UnknownInterleavedHandlerIsRetriedWithoutTouchingTheFile)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    // Type 1 holds picture and sound in one interleaved stream, the kind whose handler is replaced
    // below.
    clipSpec.dvType = 1;
    clipSpec.frames = 10;
    const QString path = dir.filePath("odd.avi");
    ASSERT_TRUE(WriteDVClip(path, clipSpec));
    ASSERT_TRUE(WriteAviCodec(path, riff::fourcc("zzdv")));
    // Taken after the codec was rewritten, so the comparison at the end covers what info does to
    // the file and nothing else.
    const QByteArray before = FileSha1(path);
    const auto entries = infoOf({path});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0]["is_dv"].toBool());
    EXPECT_EQ(entries[0]["dv_type"].toInt(), 1);
    // The date can come only from a DV frame, so this proves that the frames were read in spite of
    // the unknown codec.
    EXPECT_EQ(entries[0]["key_stem"].toString(), "20240708195558");
    EXPECT_EQ(FileSha1(path), before);
}

TEST(CliInfo, FilesThatAreNotDV)
{
    QTemporaryDir dir;
    auto write = [&](const char* name, const QByteArray& data) { return WriteTestFile(QDir(dir.path()), name, data); };
    ClipSpec clipSpec;
    clipSpec.frames = 10;
    const QString good = dir.filePath("good.avi");
    ASSERT_TRUE(WriteDVClip(good, clipSpec));
    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QByteArray bytes = g.readAll();
    const QString mjpeg = dir.filePath("mjpeg.avi");
    // A valid AVI of ten frames, 0.4 s at 25 per second, whose picture is no DV.
    ASSERT_EQ(RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                                    "-t", "0.4", "-c:v", "mjpeg", mjpeg})
                  .exitCode,
              0);
    // A WAV file is a RIFF file as well, so looking at the first four bytes is not enough to
    // refuse it.
    const QString wav = dir.filePath("sound.wav");
    ASSERT_EQ(RunProgram("ffmpeg",
                         {"-nostdin", "-v", "error", "-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono", "-t", "0.5", wav})
                  .exitCode,
              0);

    // The indices below follow this order: 0 text, 1 empty, 2 cut, 3 MJPEG, 4 WAV, 5 absent. The
    // cut file keeps its headers and first frames but loses its end.
    const QStringList files = {write("text.avi", QByteArray(4000, 'x')),
                               write("empty.avi", {}),
                               write("cut.avi", bytes.left(bytes.size() / 3)),
                               mjpeg,
                               wav,
                               dir.filePath("absent.avi")};
    int exit = -1;
    const auto e = infoOf(files, &exit);
    // One file that fails is enough for 1, even though the cut DV file and the MJPEG one are read.
    EXPECT_EQ(exit, 1);
    // Files that cannot be read get an entry too, so the output still has one line per argument.
    ASSERT_EQ(e.size(), 6u);
    for (int i : {0, 1, 4, 5}) {
        // U+00FF marks a file without a readable video, U+00FE further down a video that is not
        // DV. Both lie above the digits of a dated stem in code point order.
        EXPECT_EQ(e[i]["key_stem"].toString(), "\u00ff") << i;
        EXPECT_FALSE(e[i]["is_dv"].toBool());
    }
    EXPECT_EQ(e[0]["picture_text"].toString(), "N/A");
    EXPECT_EQ(e[0]["audio_text"].toString(), "N/A");
    // A truncated DV file is still a DV file with its first frame.
    EXPECT_TRUE(e[2]["is_dv"].toBool());
    // The date is the one in the first frame, which the cut leaves in place.
    EXPECT_EQ(e[2]["key_stem"].toString(), "20240708195558");
    // MJPEG: a video that is not DV.
    EXPECT_FALSE(e[3]["is_dv"].toBool());
    EXPECT_EQ(e[3]["codec"].toString(), "MJPG");
    EXPECT_EQ(e[3]["picture_text"].toString(), "320 x 240");
    // Without DV there is no aspect to name, so the text is empty.
    EXPECT_EQ(e[3]["aspect_text"].toString(), "");
    EXPECT_EQ(e[3]["key_stem"].toString(), "\u00fe");
    // A dash for a video that is not DV, where DV without a date shows N/A.
    EXPECT_EQ(e[3]["datecode_text"].toString(), "-");
}

// The error line says why a file is not listed: a raw DV file (which `frames` reads) or any other
// file that is not of AVI form is "not an AVI file"; a missing one cannot be read. A command
// given such a file says the same.
TEST(CliInfo, FilesThatAreNotAviSaySo)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 5;
    // Raw DV under a name the list does not take.
    const QString avi = dir.filePath("clip.avi"), dv = dir.filePath("clip.bin");
    ASSERT_TRUE(WriteDVClip(avi, clipSpec));
    // Copies the DV frames unchanged. The format is named with -f because the .bin suffix does not
    // tell ffmpeg what to write.
    ASSERT_EQ(RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-i", avi, "-map", "0:v", "-c", "copy", "-f", "dv", dv})
                  .exitCode,
              0);
    // Shows first that the stream itself is good, so the refusal below is about its form and not
    // about damage.
    ASSERT_EQ(RunProgram(CLI, {"frames", dv}).exitCode, 0) << "the raw DV stream is readable";
    const QString text = WriteTestFile(QDir(dir.path()), "text.avi", QByteArray(4000, 'x'));
    const QString absent = dir.filePath("absent.avi");
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {dv, "kalvio-cli: Le fichier " + dv + " n'est pas un fichier AVI"},
        {text, "kalvio-cli: Le fichier " + text + " n'est pas un fichier AVI"},
        {absent, "kalvio-cli: Impossible de lire le fichier " + absent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const RunResult info = RunProgram(CLI, {"info", c.path});
        EXPECT_EQ(info.exitCode, 1);
        // The whole error output is compared, so info must print this one line and add nothing to
        // it.
        EXPECT_EQ(QString::fromUtf8(info.err).trimmed(), c.message);
    }
    // For a command the message has to be present, but other output may stand around it.
    const RunResult command = RunProgram(CLI, {"createscnbydate", "--yes", dv});
    EXPECT_EQ(command.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(command.err).contains(cases[0].message)) << command.err.toStdString();
}

// Files written by ffmpeg (type 2) and dvgrab (type 1) from DV with recording-date packs.
TEST(CliInfo, AgreesWithMediaInfo)
{
    QTemporaryDir dir;
    const QString dv = dir.filePath("src.dv"), avi = dir.filePath("ffmpeg.avi");
    // The values differ from those of the clip generator: wide PAL with 32000 Hz sound, its own
    // date and a timecode with four different parts, so that a mixed-up field shows.
    RunResult r = RunProgram("ffmpeg", {"-nostdin",
                                        "-v",
                                        "error",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "testsrc=size=720x576:rate=25",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "anullsrc=r=32000:cl=stereo",
                                        "-t",
                                        "1",
                                        "-c:v",
                                        "dvvideo",
                                        "-pix_fmt",
                                        "yuv420p",
                                        "-aspect",
                                        "16:9",
                                        "-c:a",
                                        "pcm_s16le",
                                        "-metadata",
                                        "creation_time=2021-11-12T08:09:10Z",
                                        "-timecode",
                                        "10:11:12:13",
                                        "-f",
                                        "dv",
                                        dv});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // Copying without encoding keeps the DV frames and with them the date and timecode packs.
    ASSERT_EQ(RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-i", dv, "-c", "copy", avi}).exitCode, 0);
    GrabTypeOne(dv, dir.filePath("grab"));
    const QString grabbed = dir.filePath("grab001.avi");
    // The result of the grab is not looked at above; the file dvgrab numbers 001 is the proof that
    // it worked.
    ASSERT_TRUE(QFile::exists(grabbed));

    const auto entries = infoOf({avi, grabbed});
    ASSERT_EQ(entries.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const QString file = i == 0 ? avi : grabbed;
        SCOPED_TRACE(file.toStdString());
        const QJsonObject& e = entries[i];
        const QJsonObject general = MediaInfoTrack(file, "General");
        const QJsonObject video = MediaInfoTrack(file, "Video");
        const QJsonObject audio = MediaInfoTrack(file, "Audio");
        // The first 19 characters are the date and time to the second; with the space turned into
        // a T they match the form info prints.
        EXPECT_EQ(e["datecode"].toString(), general["Recorded_Date"].toString().left(19).replace(' ', 'T'));
        // mediainfo puts a semicolon before the frames of a drop-frame timecode, info a dot
        // everywhere, so both separators are replaced.
        EXPECT_EQ(e["timecode_text"].toString(),
                  video["TimeCode_FirstFrame"].toString().replace(':', '.').replace(';', '.'));
        EXPECT_EQ(e["system"].toString(), video["Standard"].toString().toUpper());
        // 16/9 rounded to three decimals, as mediainfo writes it.
        EXPECT_EQ(e["wide"].toBool(), video["DisplayAspectRatio"].toString() == "1.778");
        EXPECT_TRUE(e["audio_text"].toString().startsWith(audio["SamplingRate"].toString() + "Hz"))
            << qPrintable(e["audio_text"].toString());
        // Type 2 from ffmpeg, type 1 from dvgrab, though both hold the same recording.
        EXPECT_EQ(e["dv_type"].toInt(), i == 0 ? 2 : 1);
    }
}

} // namespace
