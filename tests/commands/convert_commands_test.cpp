// The conversion commands run by kalvio-cli on generated clips; every output is read back by the
// project's reader, ffmpeg and mediainfo.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "avi/dvframereader.h"
#include "clisandbox.h"
#include "dv/dvcodes.h"
#include "dv/dvsegment.h"
#include "dvclip.h"
#include "testtools.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

// Reads frames from index 0 until the first one that cannot be read, so the vector's size is the
// number of readable frames. A file that does not open gives an empty vector, not a test failure;
// callers have to check the size themselves.
std::vector<std::vector<uint8_t>> ReadFrames(const QString& path)
{
    std::vector<std::vector<uint8_t>> frames;
    TDVFrameReader reader;
    if (!reader.open(path)) return frames;
    std::vector<uint8_t> frame;
    for (uint32_t i = 0; reader.readFrame(i, frame); ++i) frames.push_back(frame);
    return frames;
}

// Returns at most `bytes` bytes from the start of the file, fewer if it is shorter and none if it
// does not open. A missing file therefore satisfies a "does not contain" check, which is why the
// checks below first establish that the output is readable.
QByteArray Head(const QString& path, int bytes = 8192)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(bytes) : QByteArray();
}

// The number of DIF sequences is taken from the frame's size, so one helper serves PAL and NTSC
// frames. A frame without a decodable recording date gives an invalid QDateTime, which differs
// from the valid dates the tests expect.
QDateTime FrameDate(const std::vector<uint8_t>& frame)
{
    TDVRecDateTime dt;
    if (!DecodeRecDateTime(frame.data(), DVSequenceCount(frame.size()), dt)) return {};
    return QDateTime(QDate(dt.year, dt.month, dt.day), QTime(dt.hour, dt.minute, dt.second));
}

// Every reader takes the file: ours (all frames), ffmpeg (decodes it all), mediainfo (DV video).
void ExpectReadable(const QString& path, size_t frames)
{
    EXPECT_EQ(ReadFrames(path).size(), frames) << path.toStdString();
    // Decoding to the null muxer reads the whole file and writes nothing. ffmpeg can report
    // damaged frames and still exit with 0, so stderr has to be empty as well.
    const RunResult r = RunProgram("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_EQ(MediaInfoTrack(path, "Video").value("Format").toString(), "DV") << path.toStdString();
}

class ConvertCommands : public CliSandbox {
protected:
    // Writes the clip into the sandbox's folder and returns its full path. It returns a value, so
    // it can only use EXPECT: after a failed write the test goes on with that path.
    QString Clip(const QString& name, const ClipSpec& clipSpec)
    {
        QString error;
        EXPECT_TRUE(WriteDVClip(Path(name), clipSpec, &error)) << error.toStdString();
        return Path(name);
    }
    // Runs a command with --yes; the run's output for the failure message.
    void RunOk(const QStringList& args)
    {
        // `--yes` is not added here; callers put it in `args`. The ASSERT leaves only this helper,
        // not the calling test, so the caller's next lines still run after a failed command.
        const CliResult r = Run(args);
        ASSERT_EQ(r.exit, 0) << r.out.toStdString() << r.err.toStdString();
    }
};

// One row of the table: the command to run, the clip to run it on and the check of the result.
// `dvType`, `pal` and `wide` describe the source, so the converttype1 row starts from type 2 and
// the convertpal row from NTSC.
struct CommandCase {
    const char* script;
    QStringList extra; // --value …
    int dvType;
    bool pal;
    bool wide;
    // Replaces the source's ".avi", extension included: "_type1.avi" gives clip_type1.avi and
    // ".wav" gives clip.wav.
    const char* suffix; // of the file written
    // What the output must hold; source frames and written frames given.
    std::function<void(const QString& out, const std::vector<std::vector<uint8_t>>& in,
                       const std::vector<std::vector<uint8_t>>& written, const ClipSpec& clipSpec)>
        check;
};

// Joins the sandbox fixture with the table's rows. Googletest builds a new fixture for each row,
// so every row has its own temporary folder and all of them can call their source clip.avi.
class ConvertCommandTable : public ConvertCommands, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ConvertCommandTable, WritesWhatTheCommandPromises)
{
    const CommandCase& c = GetParam();
    ClipSpec clipSpec;
    clipSpec.dvType = c.dvType;
    clipSpec.pal = c.pal;
    clipSpec.wide = c.wide;
    clipSpec.frames = 30;
    // The late hour makes the time shifts show in the date too: 23:30:10 on 5 January plus 12
    // hours is 11:30:10 on 6 January.
    clipSpec.start = QDateTime(QDate(2007, 1, 5), QTime(23, 30, 10));
    const QString source = Clip("clip.avi", clipSpec);
    RunOk(QStringList{c.script} + c.extra + QStringList{"--yes", source});
    const QString out = Path(QStringLiteral("clip") + c.suffix);
    // Stops here if the name is not the expected one, and lists the folder's files in the message
    // so that the name really written can be seen.
    ASSERT_TRUE(QFile::exists(out)) << Names().join(' ').toStdString();
    const auto in = ReadFrames(source), written = ReadFrames(out);
    c.check(out, in, written, clipSpec);
}

// For commands that keep the frame rate: the output must have as many frames as the source. The
// changes of standard alter the count, so their rows call ExpectReadable with the output's own
// count and check that count separately.
void SameFrameCount(const QString& out, const std::vector<std::vector<uint8_t>>& in) { ExpectReadable(out, in.size()); }

INSTANTIATE_TEST_SUITE_P(
    Commands, ConvertCommandTable,
    ::testing::Values(
        CommandCase{"converttype1",
                    {},
                    2,
                    true,
                    false,
                    "_type1.avi",
                    [](const QString& out, const auto& in, const auto&, const ClipSpec&) {
                        SameFrameCount(out, in);
                        const QByteArray head = Head(out);
                        // Type 1 stores picture and sound in one "iavs" stream, while type 2 adds
                        // a separate "auds" stream. The stream headers stand at the start of the
                        // file, so the default 8192 bytes are enough to tell the two apart.
                        EXPECT_TRUE(head.contains("iavs"));
                        EXPECT_FALSE(head.contains("auds")) << "a single interleaved stream";
                    }},
        CommandCase{"converttype2",
                    {},
                    1,
                    false,
                    false,
                    "_type2.avi",
                    [](const QString& out, const auto& in, const auto& written, const ClipSpec&) {
                        SameFrameCount(out, in);
                        EXPECT_TRUE(Head(out).contains("auds"));
                        EXPECT_EQ(written, in) << "frames copied byte for byte";
                    }},
        CommandCase{"settimedifference",
                    {"--value", "0,5"},
                    2,
                    true,
                    false,
                    "_(+12h).avi",
                    [](const QString& out, const auto& in, const auto& written, const ClipSpec& clipSpec) {
                        SameFrameCount(out, in);
                        ASSERT_FALSE(written.empty());
                        // The value is in days: 0.5 × 24 = 12 hours, the same figure as in the
                        // file's suffix. This row writes the value with a decimal comma, the next
                        // one with a point.
                        EXPECT_EQ(FrameDate(written[0]), ClipFrameDate(clipSpec, 0).addSecs(12 * 3600));
                    }},
        CommandCase{"settimedifference",
                    {"--value", "-0.25"},
                    1,
                    false,
                    false,
                    "_(-6h).avi",
                    [](const QString& out, const auto& in, const auto& written, const ClipSpec& clipSpec) {
                        SameFrameCount(out, in);
                        ASSERT_FALSE(written.empty());
                        // A quarter of a day back: -0.25 × 24 = -6 hours. The source is NTSC type
                        // 1 here, so the two rows together cover both standards and both DV types.
                        EXPECT_EQ(FrameDate(written[0]), ClipFrameDate(clipSpec, 0).addSecs(-6 * 3600));
                    }},
        CommandCase{"overwritedatecode",
                    {"--value", "2020-01-02T03:04:05"},
                    2,
                    false,
                    false,
                    "_datecode.avi",
                    [](const QString& out, const auto& in, const auto& written, const ClipSpec&) {
                        SameFrameCount(out, in);
                        ASSERT_FALSE(written.empty());
                        // The expected date is the one given on the command line; the source's
                        // 2007 date plays no part in it.
                        EXPECT_EQ(FrameDate(written[0]), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
                        // These texts are looked for in the first 65536 bytes rather than in the
                        // default 8192.
                        EXPECT_TRUE(Head(out, 1 << 16).contains("IBRZ"));
                        EXPECT_TRUE(Head(out, 1 << 16).contains("Datecode introduit par Kalvio de Brezac le "));
                    }},
        CommandCase{"convert16x9",
                    {},
                    2,
                    true,
                    false,
                    "_16x9.avi",
                    [](const QString& out, const auto& in, const auto&, const ClipSpec&) {
                        SameFrameCount(out, in);
                        // 16/9 rounded to three decimals. The source of this row is 4:3, so the
                        // value can only come from the conversion; the convert4x3 row does the
                        // reverse with a wide source.
                        EXPECT_EQ(MediaInfoTrack(out, "Video").value("DisplayAspectRatio").toString(), "1.778");
                    }},
        CommandCase{"convert4x3",
                    {},
                    1,
                    true,
                    true,
                    "_4x3.avi",
                    [](const QString& out, const auto& in, const auto&, const ClipSpec&) {
                        SameFrameCount(out, in);
                        EXPECT_EQ(MediaInfoTrack(out, "Video").value("DisplayAspectRatio").toString(), "1.333");
                    }},
        CommandCase{"convertntsc",
                    {"--set", "DecalageDisplay=0,5"},
                    2,
                    true,
                    false,
                    "_ntsc.avi",
                    [](const QString& out, const auto&, const auto& written, const ClipSpec& clipSpec) {
                        ExpectReadable(out, written.size());
                        // Thirty PAL frames last 30 / 25 = 1.2 s, which is 35.96 frames at
                        // 30000/1001 per second. The tolerance of one accepts 35 or 36 frames.
                        EXPECT_NEAR(double(written.size()), 30 * 30000.0 / 1001 / 25, 1.0);
                        const QJsonObject v = MediaInfoTrack(out, "Video");
                        EXPECT_EQ(v.value("Height").toString(), "480");
                        EXPECT_EQ(v.value("FrameRate").toString(), "29.970");
                        ASSERT_FALSE(written.empty());
                        EXPECT_EQ(FrameDate(written[0]), ClipFrameDate(clipSpec, 0).addSecs(12 * 3600))
                            << "dates carried over, moved by the display time shift";
                    }},
        CommandCase{"convertpal",
                    {},
                    1,
                    false,
                    false,
                    "_pal.avi",
                    [](const QString& out, const auto&, const auto& written, const ClipSpec& clipSpec) {
                        ExpectReadable(out, written.size());
                        // Thirty NTSC frames last 1.001 s, which is 25.025 frames at 25 per
                        // second, so 25 or 26 frames are accepted.
                        EXPECT_NEAR(double(written.size()), 30 * 25 / (30000.0 / 1001), 1.0);
                        const QJsonObject v = MediaInfoTrack(out, "Video");
                        EXPECT_EQ(v.value("Height").toString(), "576");
                        EXPECT_EQ(v.value("FrameRate").toString(), "25.000");
                        ASSERT_FALSE(written.empty());
                        EXPECT_EQ(FrameDate(written[0]), ClipFrameDate(clipSpec, 0)) << "dates carried over";
                    }},
        CommandCase{"extractaudio",
                    {},
                    2,
                    true,
                    false,
                    ".wav",
                    [](const QString& out, const auto&, const auto&, const ClipSpec&) {
                        // The header takes 46 bytes: 12 for RIFF, the size and WAVE, then 8 + 18
                        // for the "fmt " chunk, which puts "data" at offset 38, then 8 for that
                        // chunk's own header.
                        const QByteArray head = Head(out, 46);
                        EXPECT_EQ(head.mid(12, 4), "fmt ");
                        EXPECT_EQ(head.mid(38, 4), "data");
                        const RunResult r = RunProgram("ffmpeg", {"-v", "error", "-i", out, "-f", "null", "-"});
                        EXPECT_EQ(r.exitCode, 0);
                        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
                        // One PAL frame lasts 48000 / 25 = 1920 samples, each of 4 bytes (two
                        // channels of 16 bits). Thirty frames make 230400 bytes, so the file has
                        // 230446 with its header.
                        EXPECT_EQ(QFile(out).size(), 46 + 30 * 1920 * 4);
                    }}),
    [](const auto& info) {
        // The script name, and the value's sign where one command comes twice.
        std::string name = info.param.script;
        // Googletest needs a distinct name for each row, and settimedifference occurs twice: the
        // row with "-0.25" becomes settimedifference_negative. The test for an empty list has to
        // come first, because last() may not be called on one.
        if (!info.param.extra.isEmpty() && info.param.extra.last().startsWith('-')) name += "_negative";
        return name;
    });

// The text is drawn where the overlay puts it, in PAL and NTSC, type 1 and type 2. The frames are
// coded again only in the video segments under the text: the segments with no macroblock in the
// bottom-right third keep the source's bytes.
TEST_F(ConvertCommands, InlayDrawsTheDateWhereTheOverlayPutsIt)
{
    struct Case {
        const char* name;
        int dvType;
        bool pal;
    };
    for (const Case& c : {Case{"PAL type 2", 2, true}, Case{"PAL type 1", 1, true}, Case{"NTSC type 2", 2, false}}) {
        SCOPED_TRACE(c.name);
        ClipSpec clipSpec;
        clipSpec.frames = 12;
        clipSpec.dvType = c.dvType;
        clipSpec.pal = c.pal;
        // The three rounds share one sandbox, so each clip needs its own name: clip2p, clip1p and
        // clip2n.
        const QString name = QStringLiteral("clip%1%2").arg(c.dvType).arg(c.pal ? "p" : "n");
        const QString source = Clip(name + ".avi", clipSpec);
        RunOk({"inlay", "--yes", source});
        const QString out = Path(name + "_in.avi");
        ExpectReadable(out, clipSpec.frames);
        // Extracts the frame with index 6, in the middle of the 12, as a PNG. PNG is lossless, so
        // the differences counted below come from the DV files. The comma is escaped for ffmpeg's
        // filter parser, and `-y` lets the next round overwrite the same two pictures.
        auto picture = [this](const QString& file, const QString& png) {
            RunProgram("ffmpeg",
                       {"-v", "error", "-i", file, "-vf", "select=eq(n\\,6)", "-frames:v", "1", "-y", Path(png)});
            return QImage(Path(png));
        };
        const QImage before = picture(source, "a.png"), after = picture(out, "b.png");
        ASSERT_FALSE(before.isNull());
        // Equal sizes also rule out a null second picture, and they let one pair of coordinates
        // index both images below.
        ASSERT_EQ(before.size(), after.size());
        // Right-aligned lines whose anchor is at 920/1000 of the picture: the text lies left of
        // and above (920 × 720 / 1000, 920 × height / 1000), reaching past the anchor on the right.
        auto changed = [&](int x0, int y0, int x1, int y1) {
            int count = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const QRgb a = before.pixel(x, y), b = after.pixel(x, y);
                    // A pixel counts if it is nearly white now and was clearly different before,
                    // so white already in the source is left out. Going from 100 to 235 in red and
                    // green gives 270 and counts; going from 190 to 235 gives 90 and does not.
                    if (qRed(b) > 180 && qGreen(b) > 180 && qBlue(b) > 180
                        && std::abs(qGreen(a) - qGreen(b)) + std::abs(qRed(a) - qRed(b)) > 120)
                        ++count;
                }
            return count;
        };
        // Just below the anchor's height: 920 × 576 / 1000 is about 530 in PAL and 920 × 480 /
        // 1000 about 442 in NTSC. The window searched is the 65 lines above this limit, to the
        // right of x = 560.
        const int bottom = c.pal ? 535 : 445;
        EXPECT_GT(changed(560, bottom - 65, 720, bottom), 200) << "white text near the anchor";
        EXPECT_LT(changed(0, 0, 300, 200), 20) << "nothing drawn far from it";
        const auto in = ReadFrames(source), written = ReadFrames(out);
        ASSERT_EQ(written.size(), in.size());
        const TDVVideoSystem system = c.pal ? TDVVideoSystem::Pal420 : TDVVideoSystem::Ntsc411;
        const int height = DVPictureHeight(system);
        int kept = 0;
        for (size_t f = 0; f < in.size(); ++f)
            for (int s = 0; s < DVSequences(system); ++s)
                for (int seg = 0; seg < DV_SEGMENTS_PER_SEQUENCE; ++seg) {
                    bool far = true;
                    for (int m = 0; m < DV_MACROBLOCKS_PER_SEGMENT; ++m) {
                        const TDVMacroblock mb = DVMacroblock(system, s, seg, m);
                        far = far && (mb.x + mb.width <= 480 || mb.y + mb.height <= height * 2 / 3);
                    }
                    if (!far) continue;
                    const size_t at = DVSegmentOffset(s, seg);
                    // Compares the segment's five consecutive DIF blocks, one per macroblock, at
                    // the same offset in both frames. The sizes checked above keep `f` valid for
                    // both vectors.
                    ASSERT_EQ(0, std::memcmp(&written[f][at], &in[f][at], 5 * DV_BLOCK_SIZE))
                        << f << ": " << s << "/" << seg;
                    ++kept;
                }
        // Without this the comparison could pass by finding no segment to compare.
        EXPECT_GT(kept, 0);
    }
}

// Camcorder pictures are interlaced: the new frames keep the camcorder's choice of the field
// (2-4-8) DCT for the blocks that move between fields, not the 8x8 DCT everywhere.
TEST_F(ConvertCommands, InlayEncodesInterlacedPicturesWithTheFieldDct)
{
    const QString source = Path("camcorder.avi");
    // `-c copy` puts the raw DV stream into an AVI without coding it again, so the camcorder's own
    // DCT choices are still there to be counted.
    ASSERT_EQ(RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-i", KALVIO_FIXTURES_DIR "/real/sony_good_quality.dv",
                                    "-c", "copy", source})
                  .exitCode,
              0);
    RunOk({"inlay", "--yes", source});
    // The DCT mode bit of each of the six blocks of each video DIF block.
    auto fieldBlocks = [](const QString& file) {
        TDVFrameReader reader;
        EXPECT_TRUE(reader.open(file));
        // Sized for the larger, 625-line frame so that the same buffer also holds a 525-line one.
        std::vector<uint8_t> frame(DV_FRAME_SIZE_625);
        DVFrameLocation loc;
        int count = 0;
        while (reader.next(loc) && DVSequenceCount(loc.size) > 0) {
            if (!reader.read(loc, frame.data(), loc.size)) break;
            for (size_t b = 0; b + DV_BLOCK_SIZE <= loc.size; b += DV_BLOCK_SIZE) {
                // The top three bits of a DIF block's first byte give its section type; 4 (binary
                // 100) is video. Headers, subcode, VAUX and audio blocks are skipped, as the
                // offsets below mean nothing in them.
                if ((frame[b] >> 5) != 4) continue; // video blocks only
                // The four luminance blocks start at 4, 18, 32 and 46 (14 bytes each), the two
                // colour blocks at 60 and 70. Each opens with a 9-bit DC value, so its last bit is
                // bit 7 of the second byte and the DCT mode is bit 6.
                for (const int at : {4, 18, 32, 46, 60, 70}) count += (frame[b + size_t(at) + 1] >> 6) & 1;
            }
        }
        return count;
    };
    const int before = fieldBlocks(source), after = fieldBlocks(Path("camcorder_in.avi"));
    // A source with hardly any field-coded block would prove nothing, so it must have more than
    // 100. Blocks coded again may end up with another mode, hence only more than half is asked of
    // the output.
    ASSERT_GT(before, 100);
    EXPECT_GT(after, before / 2);
}

TEST_F(ConvertCommands, CutScenesWritesEachSceneWithItsFrames)
{
    ClipSpec clipSpec;
    clipSpec.frames = 75;
    const QString source = Clip("clip.avi", clipSpec);
    // The scene list has to exist before cutscenes runs. At 25 frames per second, a one-second
    // interval divides the 75 frames into three scenes.
    RunOk({"createscnbyinterval", "--value", "1", "--yes", source});
    RunOk({"cutscenes", "--yes", source});
    const auto in = ReadFrames(source);
    for (int k = 1; k <= 3; ++k) {
        const QString out = Path(QStringLiteral("clip_scene_%1.avi").arg(k));
        const auto part = ReadFrames(out);
        ASSERT_EQ(part.size(), 25u) << out.toStdString();
        // Scene k starts at source frame (k - 1) × 25, so the first frame of scene 2 is frame 25.
        // Comparing whole frames shows that none is lost, repeated or coded again at a cut.
        for (size_t i = 0; i < part.size(); ++i) ASSERT_EQ(part[i], in[size_t(k - 1) * 25 + i]);
        ExpectReadable(out, 25);
    }
    // The clip ends exactly on an interval, which must not produce an empty fourth scene.
    EXPECT_FALSE(QFile::exists(Path("clip_scene_4.avi")));
}

// Two files, the second's first pass refused (its first scene file is there and kept): each
// file is still cut from its own scene list, into as many files as it has scenes.
TEST_F(ConvertCommands, CutsEachFileIntoItsOwnScenesWhenAFirstPassIsRefused)
{
    // The two counts differ on purpose: a file cut with the other's list would give the wrong
    // number of scene files.
    struct {
        const char* name;
        int scenes;
    } files[] = {{"a", 3}, {"b", 5}};
    QString sources[2];
    for (int i = 0; i < 2; ++i) {
        ClipSpec clipSpec;
        clipSpec.frames = 25 * files[i].scenes;
        sources[i] = Clip(QStringLiteral("%1.avi").arg(files[i].name), clipSpec);
        RunOk({"createscnbyinterval", "--value", "1", "--yes", sources[i]});
    }
    // Occupies the name of b's first scene once the scene lists are made, so that the cut meets an
    // existing file and `--no` refuses to replace it.
    const QString kept = Path("b_scene_1.avi");
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a scene");
    }
    const CliResult r = Run({"cutscenes", "--no", sources[0], sources[1]});
    EXPECT_EQ(r.exit, 1) << "a question answered no" << r.err.toStdString();
    // One progress line per scene extracted: three for a, and four for b, whose first scene is
    // refused.
    EXPECT_EQ(r.out.count(QStringLiteral("En train d'extraire")), 3 + 4) << r.out.toStdString();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i].name);
        const auto in = ReadFrames(sources[i]);
        // For b the loop starts at 2, because b_scene_1.avi holds the text written above and not a
        // DV scene.
        for (int k = i == 1 ? 2 : 1; k <= files[i].scenes; ++k) {
            const QString out = Path(QStringLiteral("%1_scene_%2.avi").arg(files[i].name).arg(k));
            const auto part = ReadFrames(out);
            ASSERT_EQ(part.size(), 25u) << out.toStdString();
            for (size_t f = 0; f < part.size(); ++f) ASSERT_EQ(part[f], in[size_t(k - 1) * 25 + f]);
        }
        EXPECT_FALSE(
            QFile::exists(Path(QStringLiteral("%1_scene_%2.avi").arg(files[i].name).arg(files[i].scenes + 1))));
    }
    QFile f(kept);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a scene"));
}

// A change of standard keeps the recording dates, the timecodes and the aspect, both ways and
// from both DV types: the first frame carries the source's first date, the last frame the
// date after a jump near the end, as the source frame shown at that time does; mediainfo reads
// the recording date too.
TEST_F(ConvertCommands, StandardConversionsCarryTheDatesOver)
{
    const struct {
        const char* script;
        bool pal; // of the source
        int dvType;
        const char* suffix;
    } cases[] = {{"convertpal", false, 1, "_pal.avi"},
                 {"convertpal", false, 2, "_pal.avi"},
                 {"convertntsc", true, 1, "_ntsc.avi"},
                 {"convertntsc", true, 2, "_ntsc.avi"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " type " + std::to_string(c.dvType));
        ClipSpec clipSpec;
        clipSpec.pal = c.pal;
        clipSpec.dvType = c.dvType;
        // The source is wide in all the cases, so an aspect flag lost in the conversion shows up
        // in the check below.
        clipSpec.wide = true;
        // About two seconds in either standard: 50 / 25 = 2 s, or 60 frames at 29.97 for 2.002 s.
        // The jump then falls halfway, at frame 25 or 30.
        clipSpec.frames = c.pal ? 50 : 60;
        clipSpec.start = QDateTime(QDate(2003, 6, 1), QTime(9, 15, 0));
        const uint32_t jump = clipSpec.frames / 2;
        clipSpec.jumps = {{jump, QDateTime(QDate(2003, 6, 2), QTime(18, 40, 0))}};
        const QString name = QStringLiteral("clip%1%2").arg(c.pal ? "pal" : "ntsc").arg(c.dvType);
        const QString source = Clip(name + ".avi", clipSpec);
        RunOk({c.script, "--yes", source});
        const QString out = Path(name + c.suffix);
        const auto written = ReadFrames(out);
        ASSERT_GT(written.size(), 2u);
        EXPECT_EQ(FrameDate(written.front()), ClipFrameDate(clipSpec, 0));
        // The last source frame comes 24 (PAL) or 29 (NTSC) frames after the jump, less than a
        // second, so this expects the date from after the jump and not one that simply runs on
        // from the start.
        EXPECT_EQ(FrameDate(written.back()), ClipFrameDate(clipSpec, clipSpec.frames - 1));
        // `pal` describes the source, so the output has the other standard's count: 10 DIF
        // sequences for NTSC made from PAL, 12 for PAL made from NTSC.
        const int outSequences = c.pal ? 10 : 12;
        for (const auto* frame : {&written.front(), &written.back()}) {
            ASSERT_EQ(DVSequenceCount(frame->size()), outSequences);
            TDVTimecode tc{};
            EXPECT_TRUE(DecodeTimecode(frame->data(), outSequences, tc));
            bool wide = false;
            EXPECT_TRUE(DecodeWideScreen(frame->data(), outSequences, wide));
            EXPECT_TRUE(wide);
        }
        const QString recorded = MediaInfoTrack(out, "General").value("Recorded_Date").toString();
        // Only the beginning is compared, which leaves room for whatever mediainfo prints after
        // the seconds.
        EXPECT_TRUE(recorded.startsWith("2003-06-01 09:15:00")) << recorded.toStdString();
    }
}

// A destination folder that cannot be made (a path under a regular file: root cannot either):
// the command's own error line, then the cause naming the file that could not be created;
// nothing is written and the source stays as it was.
TEST_F(ConvertCommands, AFailureSaysItsCause)
{
    ClipSpec clipSpec;
    clipSpec.frames = 10;
    const QString source = Clip("clip.avi", clipSpec);
    // The limit of 16 MiB is far above ten PAL frames of 144000 bytes, so this holds the whole
    // file and the comparison at the end covers every byte.
    const QByteArray before = Head(source, 1 << 24);
    const QString blocker = Path("plain-file");
    {
        QFile f(blocker);
        // Opening for writing is enough to create the file, empty; the enclosing block closes it
        // before the command runs.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const CliResult r =
        Run({"--set", "SameFolder=0", "--set", "DossierSave=" + blocker + "/sub", "converttype1", "--yes", source});
    EXPECT_EQ(r.exit, 1);
    const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
    // The empty piece after the last newline is dropped, so exactly two messages are expected. The
    // ASSERT also protects the access to lines[1] below.
    ASSERT_EQ(lines.size(), 2) << r.err.toStdString();
    EXPECT_EQ(lines[0].toStdString(), ("kalvio-cli: Une erreur est survenue pendant la conversion de " + source
                                       + " en type 1 Le fichier courant a été interrompu.")
                                          .toStdString());
    EXPECT_EQ(lines[1].toStdString(),
              ("kalvio-cli: cause: Impossible de créer le fichier " + blocker + "/sub/clip_type1.avi").toStdString());
    EXPECT_EQ(Head(source, 1 << 24), before);
    EXPECT_FALSE(QFileInfo::exists(blocker + "/sub"));
}

TEST_F(ConvertCommands, FixType2RepairsAFileWithAWrongHandlerAndNoIndex)
{
    ClipSpec clipSpec;
    clipSpec.frames = 20;
    const QString source = Clip("clip.avi", clipSpec);
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The stream header's handler becomes "xxxx"; idx1 and the OpenDML indexes become JUNK.
    const int strh = bytes.indexOf("vidsdvsd");
    ASSERT_GE(strh, 0);
    // In the stream header the type "vids" is followed directly by the handler, so + 4 steps over
    // the type. The replacement has the same length, which leaves every chunk size and offset in
    // the file valid.
    bytes.replace(strh + 4, 4, "xxxx");
    // Renames every occurrence in the file's bytes, then searches on from behind the four bytes
    // just replaced. A chunk called JUNK is skipped by RIFF readers, so the data stays in place
    // but no longer serves as an index.
    for (const char* id : {"idx1", "indx", "ix00", "ix01"})
        for (int at = bytes.indexOf(id); at >= 0; at = bytes.indexOf(id, at + 4)) bytes.replace(at, 4, "JUNK");
    // readAll left the position at the end of the file. The edited bytes have the same length, so
    // writing from 0 replaces the content exactly; close then flushes it before the command reads
    // the file.
    f.seek(0);
    f.write(bytes);
    f.close();
    RunOk({"fixtype2", "--yes", source});
    const QString out = Path("clip_fixed.avi");
    ExpectReadable(out, clipSpec.frames);
    EXPECT_TRUE(Head(out).contains("dvsd"));
    // idx1 stands after the frames, and 20 × 144000 bytes is already 2.88 MB. The second search
    // therefore covers 4 MiB.
    EXPECT_TRUE(Head(out).contains("idx1") || Head(out, 1 << 22).contains("idx1"));
}

TEST_F(ConvertCommands, RecompressesAnMjpegFileToDvAtTheConfiguredRate)
{
    const QString source = Path("mjpeg.avi");
    const RunResult made = RunProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=15",
                                                 "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "2",
                                                 "-c:v", "mjpeg", "-c:a", "pcm_s16le", source});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    RunOk({"--set", "FrequenceDV=1", "recompressdv2", "--yes", source});
    const QString out = Path("mjpeg_dvtype2.avi");
    const QJsonObject v = MediaInfoTrack(out, "Video"), a = MediaInfoTrack(out, "Audio");
    EXPECT_EQ(v.value("Format").toString(), "DV");
    EXPECT_EQ(v.value("Width").toString(), "720");
    EXPECT_EQ(v.value("Height").toString(), "576");
    EXPECT_EQ(a.value("SamplingRate").toString(), "44100");
    EXPECT_TRUE(Head(out).contains("dvsd"));
    const auto frames = ReadFrames(out);
    // The source lasts two seconds at 15 frames per second, and PAL DV needs 2 × 25 = 50 frames
    // for the same duration.
    EXPECT_NEAR(double(frames.size()), 50.0, 1.0);
    const RunResult r = RunProgram("ffmpeg", {"-v", "error", "-i", out, "-f", "null", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

TEST_F(ConvertCommands, ASourceCutShortIsConvertedAsFarAsItGoes)
{
    ClipSpec clipSpec;
    clipSpec.frames = 40;
    const QString source = Clip("clip.avi", clipSpec);
    // The headers announce 40 frames; the second half of the file and its indexes are gone.
    QFile f(source);
    ASSERT_TRUE(f.resize(f.size() / 2));
    // What the reader gets from the shortened file sets the count expected of the conversion, so
    // the test does not depend on the exact byte where the cut falls.
    const std::vector<std::vector<uint8_t>> readable = ReadFrames(source);
    // Half of a 40-frame file holds about 20 frames, less what the headers take. The bounds accept
    // 16 to 20 and confirm that the cut really removed frames.
    ASSERT_GT(readable.size(), 15u);
    ASSERT_LT(readable.size(), 21u);
    // A whole type 1 file of the frames there are; the pipeline's own check of a source cut
    // short while it is read is in test_cdm.
    RunOk({"converttype1", "--yes", source});
    const QString written = Path("clip_type1.avi");
    EXPECT_EQ(ReadFrames(written).size(), readable.size());
    ExpectReadable(written, readable.size());
    // The output must be complete in itself: info may not call it truncated, although the source
    // it came from was.
    const CliResult info = Run({"info", written});
    EXPECT_FALSE(info.out.contains("truncated")) << info.out.toStdString();
}

} // namespace
