// The conversion module's builds on generated clips, checked frame by frame with the project's
// reader and against what ffmpeg and mediainfo read.
#include <gtest/gtest.h>

#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "analysis/datecodedetector.h"
#include "avi/dvframereader.h"
#include "dv/dvcodes.h"
#include "dvclip.h"
#include "media/conversion.h"
#include "analysis/dvheader.h"
#include "media/pipeline.h"
#include "testtools.h"
#include "text/datetime.h"
#include "text/threadsanitizer.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

using Frames = std::vector<std::vector<uint8_t>>;

// Reads frames from index 0 until the reader first refuses one, whatever the reason, so a frame
// that can't be read in the middle shortens the list. A file that doesn't open gives an empty
// list. The tests therefore compare frame counts before they compare frames, or they would index
// past the end of the shorter list.
Frames ReadFrames(const QString& path)
{
    Frames frames;
    TDVFrameReader reader;
    if (!reader.open(path)) return frames;
    std::vector<uint8_t> frame;
    for (uint32_t i = 0; reader.readFrame(i, frame); ++i) frames.push_back(frame);
    return frames;
}

// The 16-bit samples ffmpeg reads from audio stream `stream` of a file.
QByteArray Pcm(const QString& path, int stream = 0, int channels = 2)
{
    const RunResult r = RunProgram("ffmpeg", {"-v", "error", "-i", path, "-map", QStringLiteral("0:a:%1").arg(stream),
                                              "-f", "s16le", "-ac", QString::number(channels), "-"});
    // A failed ffmpeg run gives an empty array, and two failures would compare equal. A comparison
    // of sound means something only once one side is known not to be empty. The channel count is
    // passed as `-ac`, so ffmpeg mixes to that count if the stream has another.
    return r.exitCode == 0 ? r.out : QByteArray();
}

// Runs a built pipeline to its end.
TPipeline::Outcome RunToEnd(TPipeline* graph, QString* error = nullptr)
{
    // A build that failed returns null, so its result can be passed straight in: the test then
    // fails on the outcome and prints the module's LastError() as the cause.
    if (!graph) return TPipeline::Outcome::Error;
    graph->UseNoClock();
    graph->Play();
    // The time allowed grows with the ThreadSanitizer slowdown. The graph is stopped whatever the
    // outcome, but dropping it with ResetGraph() is left to the caller.
    const TPipeline::Outcome outcome = graph->WaitForEnd(120000 * kThreadSanitizerSlowdown, error);
    graph->Stop();
    return outcome;
}

// Compares two frames sequence by sequence from byte 480 on. The audio blocks are compared whole,
// their headers and packs included, which makes this stricter than SameOutsidePacks below.
bool SameBytesOutsidePacks(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size()) return false;
    const int n = DVSequenceCount(a.size());
    for (int s = 0; s < n; ++s) {
        const size_t base = size_t(s) * DV_SEQUENCE_SIZE;
        // The first 480 bytes of a sequence hold its header, subcode and VAUX blocks.
        if (std::memcmp(a.data() + base + 480, b.data() + base + 480, DV_SEQUENCE_SIZE - 480) != 0) return false;
    }
    return true;
}

class CdmTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Returns the path even when writing failed: gtest's ASSERT macros need a function returning
    // void, so the failure is recorded with EXPECT and the test goes on.
    QString Clip(const QString& name, const ClipSpec& clipSpec)
    {
        QString error;
        const QString path = Path(name);
        EXPECT_TRUE(WriteDVClip(path, clipSpec, &error)) << error.toStdString();
        return path;
    }

    // Declared before the module, so it is destroyed after it: the folder and its files outlive
    // any graph the module still holds.
    QTemporaryDir dir;
    TCdm cdm;
};

// ---- stream copies --------------------------------------------------------------------------

struct CopyCase {
    // Serves twice: as gtest's test name, which allows only letters, digits and underscores here,
    // and as the choice of build, by its prefix.
    const char* name;
    int sourceType;
    bool pal;
    uint32_t audioRate;
    int audioStreams;
    int expectedType;
};

class CdmCopyTest : public CdmTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CdmCopyTest, KeepsEveryFrameAndSample)
{
    const CopyCase& c = GetParam();
    ClipSpec clipSpec;
    clipSpec.dvType = c.sourceType;
    clipSpec.pal = c.pal;
    clipSpec.audioRate = c.audioRate;
    clipSpec.audioStreams = c.audioStreams;
    clipSpec.frames = 30;
    const QString source = Clip("source.avi", clipSpec);
    const QString out = Path("out.avi");
    TPipeline* graph = nullptr;
    // The prefix of the case's name picks the build, so renaming a case can change what it tests.
    if (std::string(c.name).rfind("type2", 0) == 0)
        graph = cdm.BuildType2Graph(source, out);
    else if (std::string(c.name).rfind("fix", 0) == 0)
        graph = cdm.BuildFixType2Graph(source, out);
    else
        graph = cdm.BuildType1Graph(source, out);
    ASSERT_NE(graph, nullptr) << cdm.LastError().toStdString();
    QString error;
    ASSERT_EQ(RunToEnd(graph, &error), TPipeline::Outcome::EndOfStream) << error.toStdString();
    cdm.ResetGraph();

    const Frames in = ReadFrames(source), written = ReadFrames(out);
    ASSERT_EQ(written.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (c.expectedType == 1 && c.sourceType == 2) {
            // The sound is muxed again: every byte outside the audio blocks stays.
            ASSERT_TRUE(SameBytesOutsidePacks(in[i], written[i]) || in[i] == written[i]) << "frame " << i;
        } else {
            // Going to type 2 moves whole frames: even from type 1, where the sound lives inside
            // them, each frame must come out byte for byte the same.
            ASSERT_EQ(in[i], written[i]) << "frame " << i;
        }
    }
    const QJsonObject video = MediaInfoTrack(out, "Video");
    EXPECT_EQ(video.value("Format").toString(), "DV");
    EXPECT_EQ(video.value("Height").toString(), c.pal ? "576" : "480");
    const int expectedAudioStreams = c.expectedType == 1 ? 1 : c.audioStreams;
    for (int s = 0; s < expectedAudioStreams; ++s) {
        const QByteArray a = Pcm(source, s), b = Pcm(out, s);
        // Without this, two streams that ffmpeg failed to read would pass as equal.
        ASSERT_FALSE(a.isEmpty());
        EXPECT_EQ(a, b) << "audio stream " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, CdmCopyTest,
                         ::testing::Values(CopyCase{"type2_pal", 1, true, 48000, 1, 2},
                                           CopyCase{"type2_ntsc", 1, false, 48000, 1, 2},
                                           CopyCase{"fix_pal_two_audio", 2, true, 48000, 2, 2},
                                           CopyCase{"fix_ntsc", 2, false, 48000, 1, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every byte of the frames but the packs: the video blocks and the audio samples.
bool SameOutsidePacks(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size()) return false;
    const int n = DVSequenceCount(a.size());
    for (int s = 0; s < n; ++s) {
        const uint8_t* x = a.data() + size_t(s) * DV_SEQUENCE_SIZE;
        const uint8_t* y = b.data() + size_t(s) * DV_SEQUENCE_SIZE;
        // A sequence is 150 blocks of 80 bytes. Blocks 0 to 5 are the header, subcode and VAUX
        // blocks, skipped here; the other 144 form nine groups of 16, each one audio block
        // followed by 15 video blocks.
        for (int block = 6; block < 150; ++block) {
            // Audio blocks are numbers 6, 22, 38 and so on up to 134: for 22, (22 - 6) % 16 is 0,
            // while 23 gives 1 and is video.
            const bool audio = (block - 6) % 16 == 0;
            // An audio block starts with a 3-byte block ID and a 5-byte pack, then holds 72 bytes
            // of samples. Starting at byte 8 leaves the pack free to change while the samples must
            // not.
            const int from = audio ? 8 : 0;
            if (std::memcmp(x + block * 80 + from, y + block * 80 + from, size_t(80 - from)) != 0) return false;
        }
    }
    return true;
}

// The video blocks of two frames, the sound blocks left out.
bool SameVideoBlocks(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size()) return false;
    for (int s = 0; s < DVSequenceCount(a.size()); ++s)
        for (int block = 6; block < 150; ++block) {
            // Audio blocks are skipped because a trip through type 1 writes the sound into the
            // frames anew. The samples are checked apart, through ffmpeg, as that test does.
            if ((block - 6) % 16 == 0) continue;
            const size_t at = size_t(s) * DV_SEQUENCE_SIZE + size_t(block) * 80;
            if (std::memcmp(a.data() + at, b.data() + at, 80) != 0) return false;
        }
    return true;
}

// ---- type 2 → type 1 → type 2 --------------------------------------------------------------

struct RoundTripCase {
    const char* name;
    bool pal;
    // Stereo pairs, each a stream of its own in the type 2 source. DV frames carry four channels
    // only at 32 kHz, so a case with two pairs needs that rate.
    int audioStreams;
    uint32_t audioRate;
};

class CdmRoundTripTest : public CdmTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(CdmRoundTripTest, KeepsVideoPacksAndSamples)
{
    const RoundTripCase& c = GetParam();
    ClipSpec clipSpec;
    clipSpec.dvType = 2;
    clipSpec.pal = c.pal;
    clipSpec.audioStreams = c.audioStreams;
    clipSpec.audioRate = c.audioRate;
    clipSpec.audioTone = true;
    clipSpec.frames = 40;
    // The recording date leaps at frame 20, halfway through the clip, so the packs compared below
    // don't hold one steady run of dates.
    clipSpec.jumps = {{20, QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59))}};
    const QString source = Clip("source.avi", clipSpec);
    const QString type1 = Path("type1.avi"), back = Path("back.avi");
    QString error;
    ASSERT_EQ(RunToEnd(cdm.BuildType1Graph(source, type1), &error), TPipeline::Outcome::EndOfStream)
        << cdm.LastError().toStdString() << error.toStdString();
    // The second conversion reads the file the first one wrote, so it can be built only after the
    // first has run to its end and been stopped.
    ASSERT_EQ(RunToEnd(cdm.BuildType2Graph(type1, back), &error), TPipeline::Outcome::EndOfStream)
        << cdm.LastError().toStdString() << error.toStdString();
    cdm.ResetGraph();

    // One interleaved stream, then separate streams again.
    EXPECT_EQ(MediaInfoTracks(type1).size(), 2 + c.audioStreams) << "general, video, an audio track a pair";
    const QByteArray head =
        RunProgram("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type", "-of", "csv", type1}).out;
    EXPECT_EQ(head.count("video"), 1);

    const Frames in = ReadFrames(source), mid = ReadFrames(type1), out = ReadFrames(back);
    ASSERT_EQ(mid.size(), in.size());
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        // This check and the next one cover the whole frame except its audio blocks: the video
        // blocks here, then the first 480 bytes of each sequence.
        ASSERT_TRUE(SameVideoBlocks(in[i], out[i])) << "frame " << i;
        for (int s = 0; s < DVSequenceCount(in[i].size()); ++s)
            ASSERT_EQ(std::memcmp(in[i].data() + s * DV_SEQUENCE_SIZE, out[i].data() + s * DV_SEQUENCE_SIZE, 480), 0)
                << "header, subcode and VAUX blocks of frame " << i;
    }
    // Two 32 kHz pairs travel as the frames' four channels and come back as two streams.
    const QByteArray probe = RunProgram("ffprobe", {"-v", "error", "-show_entries",
                                                    "stream=codec_type,channels,sample_rate", "-of", "csv", back})
                                 .out;
    EXPECT_EQ(probe.count("audio"), c.audioStreams) << probe.toStdString();
    for (int s = 0; s < c.audioStreams; ++s) {
        const QByteArray a = Pcm(source, s);
        ASSERT_FALSE(a.isEmpty());
        EXPECT_EQ(a, Pcm(back, s)) << "stream " << s;
    }
    // One pair must read the same from inside the type 1 frames. Two pairs are read there as four
    // channels, hence twice the bytes of one stereo stream: 40 PAL frames last 1.6 s, or 51200
    // samples at 32 kHz, which makes 204800 bytes in stereo and 409600 in four channels.
    if (c.audioStreams == 1)
        EXPECT_EQ(Pcm(source, 0), Pcm(type1, 0));
    else
        EXPECT_EQ(Pcm(type1, 0, 4).size(), 2 * Pcm(source, 0).size()) << "four channels in the frames";
}

INSTANTIATE_TEST_SUITE_P(Systems, CdmRoundTripTest,
                         ::testing::Values(RoundTripCase{"pal", true, 1, 48000}, RoundTripCase{"ntsc", false, 1, 48000},
                                           RoundTripCase{"pal_two_pairs_32k", true, 2, 32000},
                                           RoundTripCase{"ntsc_two_pairs_32k", false, 2, 32000}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- header rewrites ----------------------------------------------------------------------

struct HeaderCase {
    const char* name;
    bool pal;
    int dvType;
    // Applied to the module's header settings from the setup callback given to BuildHeaderGraph,
    // after header copying has been switched off.
    std::function<void(Tdv_DVheader&)> set;
    // The date expected in frame i of the output, from the source's date of that frame.
    std::function<QDateTime(const QDateTime& source, uint32_t i)> date;
    int wide; // -1: unchanged, 0 or 1
};

class CdmHeaderTest : public CdmTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(CdmHeaderTest, ChangesOnlyThePacks)
{
    const HeaderCase& c = GetParam();
    ClipSpec clipSpec;
    clipSpec.dvType = c.dvType;
    clipSpec.pal = c.pal;
    // Long enough for an introduced date to advance by a second within the clip: at frame 25 in
    // PAL and at frame 30 in NTSC.
    clipSpec.frames = 35;
    // Half an hour before midnight, so the one-hour shift must carry into the date: 5 January
    // 23:30:10 becomes 6 January 00:30:10.
    clipSpec.start = QDateTime(QDate(2007, 1, 5), QTime(23, 30, 10));
    const QString source = Clip("source.avi", clipSpec);
    const QString out = Path("out.avi");
    QString error;
    TPipeline* graph = cdm.BuildHeaderGraph(source, out, [&c](TCdm& m) {
        m.DVHeader().SetCopyHeaders(false);
        c.set(m.DVHeader());
    });
    ASSERT_EQ(RunToEnd(graph, &error), TPipeline::Outcome::EndOfStream) << cdm.LastError().toStdString();
    cdm.ResetGraph();
    const Frames in = ReadFrames(source), written = ReadFrames(out);
    ASSERT_EQ(written.size(), in.size());
    for (uint32_t i = 0; i < in.size(); ++i) {
        // Only the first six blocks of a sequence and the first eight bytes of each audio block
        // may differ from the source. Picture data and samples must match exactly.
        ASSERT_TRUE(SameOutsidePacks(in[i], written[i])) << "frame " << i;
        const int n = DVSequenceCount(written[i].size());
        TDVRecDateTime dt;
        ASSERT_TRUE(DecodeRecDateTime(written[i].data(), n, dt));
        const QDateTime got(QDate(dt.year, dt.month, dt.day), QTime(dt.hour, dt.minute, dt.second));
        // The expected date is worked out from the source's date for the same frame, so a shift is
        // checked on every frame and not just on the first.
        EXPECT_EQ(got, c.date(ClipFrameDate(clipSpec, i), i)) << "frame " << i;
        bool wide = false;
        ASSERT_TRUE(DecodeWideScreen(written[i].data(), n, wide));
        // With -1 the output must keep the aspect the clip had at this frame. Otherwise 1 asks for
        // wide and 0 for narrow, whatever the source had.
        EXPECT_EQ(wide, c.wide < 0 ? ClipFrameWide(clipSpec, i) : c.wide == 1);
    }
    EXPECT_EQ(Pcm(source), Pcm(out));
}

const QDateTime kIntroduced(QDate(2010, 3, 4), QTime(5, 6, 7));

// Copies the calendar fields one by one, with zero milliseconds, so no time zone or daylight
// saving rule can move the date on the way.
TDateTime ToDateTime(const QDateTime& d)
{
    TDateTime value = 0;
    TryEncodeDateTime(d.date().year(), d.date().month(), d.date().day(), d.time().hour(), d.time().minute(),
                      d.time().second(), 0, value);
    return value;
}

// Time shifts are in days, so 1.0 / 24 is one hour and must match addSecs(3600). An introduced
// date starts at frame 0 and runs on with the frame rate, in whole seconds rounded down.
INSTANTIATE_TEST_SUITE_P(
    Rewrites, CdmHeaderTest,
    ::testing::Values(
        HeaderCase{"shift_one_hour_type2", true, 2, [](Tdv_DVheader& h) { h.SetTimeShift(1.0 / 24); },
                   [](const QDateTime& d, uint32_t) { return d.addSecs(3600); }, -1},
        HeaderCase{"shift_one_hour_type1", true, 1, [](Tdv_DVheader& h) { h.SetTimeShift(1.0 / 24); },
                   [](const QDateTime& d, uint32_t) { return d.addSecs(3600); }, -1},
        HeaderCase{"wide", true, 2, [](Tdv_DVheader& h) { h.SetAspect(true, true); },
                   [](const QDateTime& d, uint32_t) { return d; }, 1},
        HeaderCase{"narrow_ntsc", false, 2, [](Tdv_DVheader& h) { h.SetAspect(true, false); },
                   [](const QDateTime& d, uint32_t) { return d; }, 0},
        HeaderCase{"introduce_pal", true, 2,
                   [](Tdv_DVheader& h) {
                       h.SetIntroducedDate(ToDateTime(kIntroduced));
                       h.SetIntroduce(true);
                   },
                   [](const QDateTime&, uint32_t i) { return kIntroduced.addSecs(i / 25); }, -1},
        HeaderCase{"introduce_ntsc", false, 2,
                   [](Tdv_DVheader& h) {
                       // NTSC runs at 30000/1001 frames a second, so frame i falls at i * 1001 /
                       // 30000 s. Frame 29 gives 29029 / 30000, still second 0; frame 30 gives
                       // 30030 / 30000, second 1.
                       h.SetIntroducedDate(ToDateTime(kIntroduced));
                       h.SetIntroduce(true);
                   },
                   [](const QDateTime&, uint32_t i) { return kIntroduced.addSecs(qint64(i * 1001 / 30000)); }, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- scenes, sound, interruptions ----------------------------------------------------------

TEST_F(CdmTest, CutsEachSceneToItsFramesAndSound)
{
    for (int type : {2, 1}) {
        ClipSpec clipSpec;
        clipSpec.dvType = type;
        clipSpec.frames = 60;
        const QString source = Clip(QStringLiteral("cut%1.avi").arg(type), clipSpec);
        const Frames in = ReadFrames(source);
        const QByteArray sound = Pcm(source);
        // Each range includes its first frame and excludes its second number. The end of one is
        // the start of the next, so together they cover all 60 frames once: 17, 24 and 19 frames.
        const std::vector<std::pair<int, int>> scenes{{0, 17}, {17, 41}, {41, 60}};
        for (size_t k = 0; k < scenes.size(); ++k) {
            const QString out = Path(QStringLiteral("cut%1_scene_%2.avi").arg(type).arg(k + 1));
            TPipeline* graph = cdm.BuildCutGraph(source, out, type);
            ASSERT_NE(graph, nullptr) << cdm.LastError().toStdString();
            // The range applies to the graph just built, so it is set after the build and before
            // the run. The rate is that of the PAL clip.
            ASSERT_TRUE(cdm.SetFrameRange(scenes[k].first, scenes[k].second, 25.0));
            QString error;
            ASSERT_EQ(RunToEnd(graph, &error), TPipeline::Outcome::EndOfStream) << error.toStdString();
            cdm.ResetGraph();
            const Frames part = ReadFrames(out);
            ASSERT_EQ(int(part.size()), scenes[k].second - scenes[k].first) << "type " << type << " scene " << k;
            for (size_t i = 0; i < part.size(); ++i) ASSERT_EQ(part[i], in[size_t(scenes[k].first) + i]);
            // 1920 stereo samples of 4 bytes a frame.
            const QByteArray expected =
                sound.mid(scenes[k].first * 1920 * 4, (scenes[k].second - scenes[k].first) * 1920 * 4);
            // The sound must be cut at the same frames as the picture. Scene 17 to 41 starts at
            // byte 17 * 7680 = 130560 of the source's sound and runs for 24 * 7680 = 184320 bytes.
            EXPECT_EQ(Pcm(out), expected) << "type " << type << " scene " << k;
        }
    }
}

// A capture whose sound lies two seconds behind its video in the file (the writer's inputs hold
// a few frames each) is written as the same file as a well interleaved one.
TEST_F(CdmTest, ASourceWithItsSoundFarBehindGivesTheSameFile)
{
    ClipSpec clipSpec;
    clipSpec.frames = 90;
    clipSpec.pictureCycle = 5;
    clipSpec.audioStreams = 2;
    clipSpec.audioTone = true;
    const QString even = Clip("even.avi", clipSpec);
    // Counted in frames: 50 at 25 frames a second are the two seconds.
    clipSpec.audioLag = 50;
    const QString lagging = Clip("lagging.avi", clipSpec);
    // Shows that the lag really changed the file's layout; with identical sources the comparison
    // below would prove nothing.
    ASSERT_NE(FileSha1(even), FileSha1(lagging));
    using Build = TPipeline* (TCdm::*)(const QString&, const QString&, const TCdm::TSetup&);
    const std::vector<std::pair<const char*, Build>> builds{{"type 1", &TCdm::BuildType1Graph},
                                                            {"type 2", &TCdm::BuildType2Graph},
                                                            {"fix type 2", &TCdm::BuildFixType2Graph}};
    for (const auto& [name, build] : builds) {
        QByteArray written[2]; // their SHA-1
        for (int k = 0; k < 2; ++k) {
            const QString out = Path(QStringLiteral("out%1.avi").arg(k));
            // Default arguments can't be used in a call through a member pointer, so the empty
            // setup is passed explicitly. The two output names are reused for each build, which is
            // why their hashes are kept rather than the files.
            TPipeline* graph = (cdm.*build)(k == 0 ? even : lagging, out, {});
            ASSERT_NE(graph, nullptr) << name << ": " << cdm.LastError().toStdString();
            QString error;
            ASSERT_EQ(RunToEnd(graph, &error), TPipeline::Outcome::EndOfStream) << name << ": " << error.toStdString();
            cdm.ResetGraph();
            written[k] = FileSha1(out);
        }
        // Two empty hashes would compare equal.
        ASSERT_FALSE(written[0].isEmpty()) << name;
        EXPECT_TRUE(written[0] == written[1]) << name;
    }
}

TEST_F(CdmTest, ExtractsTheFirstSoundAsWav)
{
    for (int type : {2, 1}) {
        ClipSpec clipSpec;
        clipSpec.dvType = type;
        clipSpec.frames = 30;
        const QString source = Clip(QStringLiteral("wav%1.avi").arg(type), clipSpec);
        const QString out = Path(QStringLiteral("wav%1.wav").arg(type));
        QString error;
        ASSERT_EQ(RunToEnd(cdm.BuildAudioGraph(source, out), &error), TPipeline::Outcome::EndOfStream)
            << cdm.LastError().toStdString() << error.toStdString();
        cdm.ResetGraph();
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray wav = f.readAll();
        // The header takes 46 bytes: 12 for RIFF and WAVE, 8 + 18 for a format chunk with its
        // extension size field, then 8 for the data chunk's name and size. That puts "data" at 38
        // and the first sample at 46.
        ASSERT_GE(wav.size(), 46);
        EXPECT_EQ(wav.mid(0, 4), "RIFF");
        EXPECT_EQ(wav.mid(38, 4), "data");
        // Everything after the header must be the samples, so a chunk written behind them would
        // fail here too.
        EXPECT_EQ(wav.mid(46), Pcm(source)) << "type " << type;
        EXPECT_EQ(Pcm(out), Pcm(source));
    }
}

TEST_F(CdmTest, ASourceWithoutSoundGivesNoAudioBuild)
{
    ClipSpec clipSpec;
    clipSpec.frames = 5;
    const QString source = Clip("src.avi", clipSpec);
    // A copy without its audio stream, made by ffmpeg.
    const QString silent = Path("silent.avi");
    ASSERT_EQ(RunProgram("ffmpeg", {"-v", "error", "-i", source, "-an", "-c:v", "copy", silent}).exitCode, 0);
    // The lack of sound has to show when the graph is built, before anything runs, and the message
    // must name what is missing.
    EXPECT_EQ(cdm.BuildAudioGraph(silent, Path("x.wav")), nullptr);
    EXPECT_TRUE(cdm.LastError().contains("audio")) << cdm.LastError().toStdString();
}

TEST_F(CdmTest, AnInterruptedConversionLeavesAReadableFile)
{
    ClipSpec clipSpec;
    clipSpec.frames = 400;
    clipSpec.pictureCycle = 5;
    const QString source = Clip("long.avi", clipSpec);
    const QString out = Path("part.avi");
    TPipeline* graph = cdm.BuildStandardGraph(source, out, 2, true);
    ASSERT_NE(graph, nullptr) << cdm.LastError().toStdString();
    graph->UseNoClock();
    graph->Play();
    // Stopped once a dozen NTSC frames are in the file, however slow the build runs (the scaling
    // crawls under ThreadSanitizer).
    for (int i = 0; i < 400 * kThreadSanitizerSlowdown; ++i) {
        // An NTSC frame takes 120000 bytes, so this waits for more than 1440000. The polling gives
        // up after 400 waits of 50 ms, about 20 s, times the ThreadSanitizer slowdown; a file
        // still too short then fails the frame count below.
        if (QFileInfo(out).size() > 12 * 120000) break;
        QThread::msleep(50);
    }
    // Stopped with no wait for the end of the stream, so what makes the file readable has to be
    // written on this path as well.
    graph->Stop();
    cdm.ResetGraph();
    const Frames written = ReadFrames(out);
    EXPECT_GT(written.size(), 10u);
    // The 400 PAL frames last 16 s, which is about 479.5 frames at the NTSC rate, so 480 is the
    // ceiling for this source.
    EXPECT_LT(written.size(), 480u);
    const RunResult r = RunProgram("ffmpeg", {"-v", "error", "-i", out, "-f", "null", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(MediaInfoTrack(out, "Video").value("Format").toString(), "DV");
}

TEST_F(CdmTest, ASourceCutShortWhileReadIsAnError)
{
    ClipSpec clipSpec;
    clipSpec.frames = 200;
    clipSpec.pictureCycle = 5;
    const QString source = Clip("cut.avi", clipSpec);
    TPipeline* graph = cdm.BuildFixType2Graph(source, Path("y.avi"));
    ASSERT_NE(graph, nullptr);
    // Half the file goes away once the build has read its index.
    QFile f(source);
    // Cut after the build and before the run: the graph goes by an index that still lists frames
    // no longer in the file. The run must end as an error with a message, not as a normal end of
    // stream with a shorter output.
    ASSERT_TRUE(f.resize(f.size() / 2));
    QString error;
    EXPECT_EQ(RunToEnd(graph, &error), TPipeline::Outcome::Error);
    EXPECT_FALSE(error.isEmpty());
    cdm.ResetGraph();
}

// ---- new standard ---------------------------------------------------------------------------

struct StandardCase {
    const char* name;
    int dvType;
    bool pal; // of the source
};

class CdmStandardTest : public CdmTest, public ::testing::WithParamInterface<StandardCase> {};

TEST_P(CdmStandardTest, ScalesAndKeepsTheDuration)
{
    const StandardCase& c = GetParam();
    ClipSpec clipSpec;
    clipSpec.dvType = c.dvType;
    clipSpec.pal = c.pal;
    // About two seconds in either system: 50 / 25 is 2 s and 60 * 1001 / 30000 is 2.002 s.
    clipSpec.frames = c.pal ? 50 : 60;
    const QString source = Clip("source.avi", clipSpec);
    const QString out = Path("out.avi");
    const bool toNtsc = c.pal;
    // Header copying is switched on only towards NTSC, which lets the end of the test check both a
    // date carried over and a date left out.
    auto setup = [toNtsc](TCdm& m) { m.DVHeader().SetCopyHeaders(toNtsc); };
    TPipeline* graph = cdm.BuildStandardGraph(source, out, c.dvType, toNtsc, setup);
    QString error;
    ASSERT_EQ(RunToEnd(graph, &error), TPipeline::Outcome::EndOfStream)
        << cdm.LastError().toStdString() << error.toStdString();
    cdm.ResetGraph();
    const QJsonObject video = MediaInfoTrack(out, "Video");
    EXPECT_EQ(video.value("Width").toString(), "720");
    EXPECT_EQ(video.value("Height").toString(), toNtsc ? "480" : "576");
    EXPECT_EQ(video.value("FrameRate").toString(), toNtsc ? "29.970" : "25.000");
    const Frames written = ReadFrames(out);
    const double seconds = double(clipSpec.frames) / ClipFps(clipSpec);
    const double outFps = toNtsc ? 30000.0 / 1001 : 25.0;
    // Two seconds of PAL give 59.94 NTSC frames and 60 NTSC frames give 50.05 PAL ones. The exact
    // number is seldom whole, so one frame of difference is allowed.
    EXPECT_NEAR(double(written.size()), seconds * outFps, 1.0);
    // The sound keeps its length.
    const QByteArray a = Pcm(source), b = Pcm(out);
    // The margin is 7680 bytes, the sound of one PAL frame: 1920 stereo samples of 4 bytes.
    EXPECT_NEAR(double(b.size()), double(a.size()), 48000 * 4 / 25.0);
    // Dates carried over to NTSC, dropped for PAL.
    ASSERT_FALSE(written.empty());
    TDVRecDateTime dt;
    const bool dated = DecodeRecDateTime(written.back().data(), DVSequenceCount(written.back().size()), dt);
    EXPECT_EQ(dated, toNtsc);
    if (dated) {
        const QDateTime last = ClipFrameDate(clipSpec, clipSpec.frames - 1);
        // The last output frame must carry the date of the last source frame, although their
        // numbers differ: from 50 PAL frames, output frame 59 falls at 1.969 s, within source
        // frame 49, which starts at 1.96 s.
        EXPECT_EQ(QDateTime(QDate(dt.year, dt.month, dt.day), QTime(dt.hour, dt.minute, dt.second)), last);
    }
}

INSTANTIATE_TEST_SUITE_P(Standards, CdmStandardTest,
                         ::testing::Values(StandardCase{"pal2_to_ntsc", 2, true},
                                           StandardCase{"ntsc2_to_pal", 2, false},
                                           StandardCase{"pal1_to_ntsc", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
