// File entries built from real AVI headers and a prepared probe.
#include "files/fileentry.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "analysis/probeformats.h"
#include "avi/avipatch.h"
#include "avi/riff.h"
#include "dvclip.h"
#include "files/entryprobe.h"
#include "files/settings.h"

using namespace kalvio;
using riff::fourcc;

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Answers with prepared results and records every call, with the codec the file held then.
class FakeProbe : public IFileProbe {
public:
    // One call as the entry made it. A handler of 0 means the probe was asked to go by the codec
    // of the file itself.
    struct Call {
        QString path;
        uint32_t handler;
        uint32_t codecOnDisk;
    };

    // Tests fill this in before building an entry; Probe copies it to results_, so a later change
    // does not reach results already given out.
    TProbeResults prepared;
    bool answer = true;          // without a handler override
    bool answerOverride = false; // with one
    bool throwing = false;
    std::function<void()> during; // run inside every probe
    std::vector<Call> calls;

    bool Probe(const QString& path, uint32_t handler) override
    {
        // Recorded before anything can throw, so failing calls are counted too. Reading the codec
        // at this moment shows whether the entry had rewritten the file for the length of the
        // probe.
        calls.push_back({path, handler, ReadAviCodec(path)});
        if (during) during();
        // A failed probe leaves whatever it had gathered; the entry must not use it.
        results_ = prepared;
        // Thrown after results_ is filled, so a caller that catches the exception and then looks
        // at Results() would find plausible data that it must not use.
        if (throwing) throw std::runtime_error("probe");
        return handler ? answerOverride : answer;
    }
    const TProbeResults& Results() const override { return results_; }

private:
    TProbeResults results_;
};

// Milliseconds are 0. A date that cannot be encoded fails the test through EXPECT_TRUE and the
// value comes back as encoded so far; ASSERT_TRUE would not compile in a function that returns a
// value.
TDateTime Date(int y, int mo, int d, int h, int mi, int s)
{
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, 0, v));
    return v;
}

// A DV type-2 file as the probe reports it: PAL 4:3, one second, 48 kHz stereo, dated.
TProbeResults DVResults(int width = 720, int height = 576, bool wide = false)
{
    TProbeResults r;
    r.videoFound = true;
    // Times are in units of 100 ns. A height that is a multiple of 60 means 525/60, so 480 gives
    // 333667; 576 % 60 is 36 and gives 400000, or 25 frames a second.
    r.video.avgTimePerFrame = height % 60 == 0 ? 333667 : 400000;
    r.video.width = width;
    r.video.height = height;
    r.video.compression = fourcc("dvsd");
    // 144000 bytes a frame * 25 frames * 8 bits.
    r.video.bitRate = 28800000;
    r.videoDuration = 10000000;
    r.audioFound = true;
    // In order: format tag, channels, sample rate, bytes a second, bytes per sample frame, bits
    // per sample and a last 0. The figures agree with one another: 48000 * 4 = 192000.
    r.audio = {1, 2, 48000, 192000, 4, 16, 0};
    r.audioDuration = 10000000;
    r.dvFound = true;
    r.streamCount = 2;
    r.firstDateValid = true;
    r.firstDateTime = Date(2024, 7, 8, 19, 55, 58);
    r.firstTimecodeValid = true;
    r.firstTimecode = {0, 0, 2, 17};
    r.firstWide = wide;
    return r;
}

// The same file read through an interleaved stream, its VAUX source word in the format block.
TProbeResults InterleavedResults(uint32_t vauxSource, int streamCount)
{
    TProbeResults r = DVResults();
    r.interleavedFound = true;
    r.streamCount = streamCount;
    // The source word sits at byte 16 of the format block, least significant byte first. Bit 21 of
    // it is what the entry reads to tell 50 Hz from 60 Hz.
    riff::put32(r.dvFormatBlock + 16, vauxSource);
    return r;
}

// Packs four characters with the first in the lowest byte, for codes that come from a table at run
// time. The string must have at least four characters; the casts to uint8_t keep a character above
// 0x7F from spreading its sign over the higher bytes.
uint32_t Code(const char* s)
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16
           | uint32_t(uint8_t(s[3])) << 24;
}

// A file that cannot be opened gives an empty array instead of a hash.
QByteArray FileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

// Returns void because ASSERT_TRUE leaves the function with a bare return. A failure ends only
// this helper, and the calling test goes on.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Two generated clips, one of each DV type, are shared by the whole suite and only copied from.
// Each test gets its own folder and its own fake probe, installed as the global one, so the files
// supply the headers and the fake supplies everything a probe would have found.
class EntryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        clips = new QTemporaryDir;
        ASSERT_TRUE(clips->isValid());
        for (int type : {1, 2}) {
            fixtures::ClipSpec clipSpec;
            clipSpec.dvType = type;
            clipSpec.frames = 2;
            QString error;
            ASSERT_TRUE(fixtures::WriteDVClip(clips->filePath(QString("type%1.avi").arg(type)), clipSpec, &error))
                << error.toStdString();
        }
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the clips from the disk.
        delete clips;
        clips = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        probe.prepared = DVResults();
        // The global setting keeps a pointer to a member of this fixture. TearDown has to take it
        // back before the fixture is destroyed, or the next entry built would call a dead object.
        SetFileProbe(&probe);
    }
    void TearDown() override
    {
        SetFileProbe(nullptr);
        // Settings are shared by the whole process; a date format set by one test would otherwise
        // change the texts expected by the next.
        Settings().ResetToDefaults();
    }

    // A copy of a generated clip under a name of this test.
    QString Clip(const QString& name, int type = 2)
    {
        const QString path = dir.filePath(name);
        // QFile::copy does not overwrite, so a name can be used once per test.
        EXPECT_TRUE(QFile::copy(clips->filePath(QString("type%1.avi").arg(type)), path));
        return path;
    }

    static TaviFichier Entry(const QString& path)
    {
        // Builds the entry from a folder, with its closing slash, and a file record. Tests that
        // need the other constructor pass a path directly.
        const QFileInfo record(path);
        return TaviFichier(record.absolutePath() + "/", record);
    }

    // Static because SetUpTestSuite runs before any fixture object exists.
    static QTemporaryDir* clips;
    QTemporaryDir dir;
    FakeProbe probe;
};

QTemporaryDir* EntryTest::clips = nullptr;

// The displayed height follows from the width and the aspect, not from the stored lines: 720 * 3 /
// 4 = 540 and 720 * 9 / 16 = 405, for both systems.
TEST_F(EntryTest, DVType2SystemFromHeightAndDisplayHeightFromAspect)
{
    const struct {
        int height;
        bool wide;
        const char* picture;
        const char* aspect;
        int displayHeight;
        uint8_t system;
        double fps;
    } cases[] = {
        {576, false, "720 x 576 (Pal", " 4x3)", 540, SYSTEM_625_50, 25},
        {576, true, "720 x 576 (Pal", " 16x9)", 405, SYSTEM_625_50, 25},
        {480, false, "720 x 480 (NTSC", " 4x3)", 540, SYSTEM_525_60, 29.97},
        {480, true, "720 x 480 (NTSC", " 16x9)", 405, SYSTEM_525_60, 29.97},
    };
    // The same file serves every row, so the differences between rows can only come from the
    // probe's results.
    const QString path = Clip("clip.avi");
    for (const auto& c : cases) {
        probe.prepared = DVResults(720, c.height, c.wide);
        const TaviFichier e = Entry(path);
        SCOPED_TRACE(c.picture);
        EXPECT_TRUE(e.IsDV());
        EXPECT_EQ(e.DVType(), 2);
        EXPECT_FALSE(e.Type2Interleaved());
        EXPECT_EQ(e.DVTypeText(), " (type 2)");
        EXPECT_EQ(e.PictureText(), c.picture);
        EXPECT_EQ(e.AspectText(), c.aspect);
        EXPECT_EQ(e.IsWide(), c.wide);
        EXPECT_EQ(e.Width(), 720);
        EXPECT_EQ(e.Height(), c.displayHeight);
        EXPECT_EQ(e.System(), c.system);
        EXPECT_DOUBLE_EQ(e.FramesPerSecond(), c.fps);
        EXPECT_EQ(e.Codec(), "dvsd");
    }
}

// One stream means type 1 and two mean type 2 with interleaved sound. In 0xFFE0FFFF bit 21 is set,
// which gives PAL; in 0xFFDFFFFF it is the only bit clear, which gives NTSC. On this path the NTSC
// rate is exactly 30000 / 1001, not the rounded 29.97 expected of a plain type 2 file.
TEST_F(EntryTest, InterleavedStreamTypeAndSystemFromTheFormatBlock)
{
    const struct {
        uint32_t vauxSource;
        int streams;
        int type;
        const char* typeText;
        const char* picture;
        uint8_t system;
        double fps;
    } cases[] = {
        // The 50/60 bit (bit 21) wins over what the picture height would suggest.
        {0xFFE0FFFF, 1, 1, " (type 1)", "720 x 480 (Pal", SYSTEM_625_50, 25},
        {0x00200000, 1, 1, " (type 1)", "720 x 480 (Pal", SYSTEM_625_50, 25},
        {0xFFDFFFFF, 1, 1, " (type 1)", "720 x 480 (NTSC", SYSTEM_525_60, 30000.0 / 1001},
        {0x00200000, 2, 2, " (type 2 iavs)", "720 x 480 (Pal", SYSTEM_625_50, 25},
    };
    const QString path = Clip("type1.avi", 1);
    for (const auto& c : cases) {
        probe.prepared = InterleavedResults(c.vauxSource, c.streams);
        // Forced to 480 in every row, so that the PAL rows contradict the source word and show
        // which of the two decides.
        probe.prepared.video.height = 480;
        const TaviFichier e = Entry(path);
        SCOPED_TRACE(c.vauxSource);
        EXPECT_EQ(e.DVType(), c.type);
        EXPECT_EQ(e.Type2Interleaved(), c.type == 2);
        EXPECT_EQ(e.DVTypeText(), c.typeText);
        EXPECT_EQ(e.DVVideoSource(), c.vauxSource);
        EXPECT_EQ(e.PictureText(), c.picture);
        EXPECT_EQ(e.System(), c.system);
        EXPECT_DOUBLE_EQ(e.FramesPerSecond(), c.fps);
        EXPECT_EQ(e.Codec(), "dvsd");
        EXPECT_EQ(e.DatecodeText(), " 08/07/2024 19:55:58");
        EXPECT_EQ(e.TimecodeText(), "00.00.02.17");
    }
}

// The display format affects only the text. The stem used for sorting and the stored date stay the
// same in the first three rows, even where the format is rejected. Hours of 0x85 are read as a
// signed byte: 133 - 256 = -123.
TEST_F(EntryTest, DatecodeAndTimecodeTexts)
{
    const TDateTime recorded = Date(2024, 7, 8, 19, 55, 58);
    const struct {
        bool dateValid;
        QString format;
        const char* text;
        const char* stem;
        TDateTime datecode;
        bool timecodeValid;
        TDVTimecode timecode;
        const char* timecodeText;
    } cases[] = {
        {true, " ddddd tt", " 08/07/2024 19:55:58", "20240708195558", recorded, true, {1, 2, 3, 4}, "01.02.03.04"},
        {true, "dddd d mmmm yyyy", "lundi 8 juillet 2024", "20240708195558", recorded, false, {}, "N/A"},
        // A picture the formatter rejects: the text says so, the date itself is kept.
        {true, "'unclosed", "N/A", "20240708195558", recorded, true, {0, 0, 0, 0}, "00.00.00.00"},
        {false, " ddddd tt", "N/A", "N/A", 0, true, {0x85, 0, 2, 17}, "-123.00.02.17"}, // hours signed
    };
    const QString path = Clip("clip.avi");
    for (const auto& c : cases) {
        // Must be set before the entry is built for the row to be tested with its own format.
        Settings().SetFormatAfficherDatecode(c.format);
        probe.prepared.firstDateValid = c.dateValid;
        probe.prepared.firstDateTime = c.dateValid ? recorded : 0;
        probe.prepared.firstTimecodeValid = c.timecodeValid;
        probe.prepared.firstTimecode = c.timecode;
        const TaviFichier e = Entry(path);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(e.DatecodeText(), c.text);
        EXPECT_EQ(e.DatecodeStem(), c.stem);
        EXPECT_EQ(e.Datecode(), c.datecode);
        EXPECT_EQ(e.TimecodeText(), c.timecodeText);
        // The key starts with the stem and not with the displayed text, so the order of a list
        // does not depend on the chosen date format.
        EXPECT_EQ(e.DatecodeKey(), c.stem + e.AlphaKey());
        EXPECT_EQ(e.TimecodeKey(), c.timecodeText + e.AlphaKey());
    }
}

// The 12(16) wording needs both DV and 32000 Hz; the same sound outside DV reads 16 bits.
// BitsPerSample still returns the 16 the probe gave. When bits is 0 that part of the text is
// dropped and two spaces remain before the channels.
TEST_F(EntryTest, AudioTexts)
{
    const struct {
        uint16_t tag, channels;
        uint32_t rate, bytesPerSecond;
        uint16_t bits;
        bool dv;
        const char* audio;
        const char* channelText;
        const char* format;
    } cases[] = {
        {1, 2, 48000, 192000, 16, true, "48000Hz 16 bits  stéréo", " stéréo", "PCM 192000 octets/s"},
        // DV's 12-bit sound comes out as 16-bit samples.
        {1, 2, 32000, 128000, 16, true, "32000Hz 12(16) bits  stéréo", " stéréo", "PCM 128000 octets/s"},
        {1, 2, 32000, 128000, 16, false, "32000Hz 16 bits  stéréo", " stéréo", "PCM 128000 octets/s"},
        {1, 3, 48000, 288000, 16, true, "48000Hz 16 bits  stéréo (3)", " stéréo (3)", "PCM 288000 octets/s"},
        {85, 1, 44100, 16000, 0, false, "44100Hz  mono", " mono", "MP3 16000 octets/s"},
        {4, 0, 8000, 0, 8, false, "8000Hz 8 bits aucun canal", "aucun canal", "Inconnu 0 octets/s"},
    };
    const QString path = Clip("clip.avi");
    for (const auto& c : cases) {
        probe.prepared.audio = {c.tag, c.channels, c.rate, c.bytesPerSecond, 4, c.bits, 0};
        probe.prepared.dvFound = c.dv;
        const TaviFichier e = Entry(path);
        SCOPED_TRACE(c.audio);
        EXPECT_EQ(e.AudioText(), c.audio);
        EXPECT_EQ(e.ChannelText(), c.channelText);
        EXPECT_EQ(e.AudioFormatText(), c.format);
        EXPECT_EQ(e.SampleRate(), c.rate);
        EXPECT_EQ(e.BitsPerSample(), c.bits);
    }
}

// At 25 frames a second 26000000 is 2.6 s, so 65 frames, shown as 2s and 0.6 * 25 = 15 frames. The
// sound's 2.5 s gives 12.5, shown as 12. In the NTSC row 10.01 s * 29.97 is 299.9997 and the count
// expected is 300, not 299.
TEST_F(EntryTest, FrameRateCountAndDurations)
{
    const struct {
        int64_t period, duration, audioDuration;
        double fps;
        int32_t frames;
        const char* durationText;
        const char* audioDurationText;
    } cases[] = {
        {400000, 26000000, 25000000, 25, 65, "2s 15fr", "2s 12fr"},
        {333667, 100100000, 100100000, 29.97, 300, "10s 00fr", "10s 00fr"},
        // No frame period: no rate, no count, and the sound in milliseconds.
        {0, 26000000, 25000000, 0, 0, "2s 00fr", "2s 500ms"},
        {-5, 26000000, 25000000, 0, 0, "2s 00fr", "2s 500ms"},
        // A period too short for the count to fit stops at the largest count.
        {1, INT64_C(900000000000000), 0, 1e7, INT32_MAX, "25000h 00mn 00s 00fr", "0fr"},
    };
    const QString path = Clip("clip.avi");
    for (const auto& c : cases) {
        // With DV off, the rate has to come from the frame period instead of the system.
        probe.prepared.dvFound = false;
        probe.prepared.video.avgTimePerFrame = c.period;
        probe.prepared.videoDuration = c.duration;
        probe.prepared.audioDuration = c.audioDuration;
        const TaviFichier e = Entry(path);
        SCOPED_TRACE(c.durationText);
        EXPECT_DOUBLE_EQ(e.FramesPerSecond(), c.fps);
        EXPECT_EQ(e.FrameCount(), c.frames);
        EXPECT_EQ(e.Duration(), c.duration);
        EXPECT_EQ(e.DurationText(), c.durationText);
        EXPECT_EQ(e.AudioDurationText(), c.audioDurationText);
        EXPECT_EQ(e.VideoBitRate(), 28800000u);
        // At least twelve digits with leading zeros make text order agree with numeric order:
        // 26000000 becomes 000026000000. The cast matches %lld on platforms where int64_t is a
        // plain long.
        EXPECT_EQ(e.DurationKey(), QString::asprintf("%.12lld", (long long)c.duration) + e.AlphaKey());
    }
}

TEST_F(EntryTest, AudioOnlyFile)
{
    // The file itself is still a type 2 clip with a video header; only the probe says there is no
    // picture, and the probe prevails.
    probe.prepared.videoFound = false;
    probe.prepared.dvFound = false;
    probe.prepared.audioDuration = 25000000;
    const TaviFichier e = Entry(Clip("sound.avi"));
    EXPECT_EQ(e.PictureText(), "N/A");
    EXPECT_FALSE(e.IsDV());
    EXPECT_EQ(e.Codec(), ""); // no video stream to name, whatever the header said
    EXPECT_EQ(e.FramesPerSecond(), 0);
    EXPECT_EQ(e.Width(), 0);
    EXPECT_EQ(e.Height(), 0);
    // 2.5 s of sound: without a frame rate the rest is given in milliseconds rather than in
    // frames.
    EXPECT_EQ(e.AudioDurationText(), "2s 500ms");
    EXPECT_EQ(e.DatecodeStem(), "þ");
    EXPECT_EQ(e.DatecodeText(), "-");
    EXPECT_EQ(e.TimecodeText(), "-");
    EXPECT_EQ(e.DVTypeText(), "");
}

// Both files end up with the same stem, yet their texts differ: empty when not even the header
// could be read, a dash when it could.
TEST_F(EntryTest, FilesWithoutStreams)
{
    const QString text = dir.filePath("notes.avi");
    WriteBytes(text, "pas une vidéo\n");
    probe.prepared = TProbeResults{}; // loads, finds nothing
    const struct {
        QString path;
        const char* datecodeText;
    } cases[] = {
        {text, ""},               // the header reader rejects it
        {Clip("empty.avi"), "-"}, // headers read, yet nothing plays
    };
    for (const auto& c : cases) {
        probe.calls.clear();
        const TaviFichier e = Entry(c.path);
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(e.DatecodeStem(), "ÿ");
        EXPECT_EQ(e.DatecodeText(), c.datecodeText);
        EXPECT_EQ(e.TimecodeText(), c.datecodeText);
        EXPECT_EQ(e.Codec(), "");
        EXPECT_EQ(e.PictureText(), "N/A");
        EXPECT_EQ(e.AudioText(), "N/A");
        EXPECT_EQ(e.AudioFormatText(), "");
        EXPECT_EQ(e.Duration(), 0);
        EXPECT_EQ(e.System(), SYSTEM_UNKNOWN);
        // Only a probe that returns false leads to a second try. Finding no streams is an answer,
        // not a failure.
        EXPECT_EQ(probe.calls.size(), 1u); // a probe that succeeded is not retried
    }
}

// The stems are chosen for their place in character order: digits, then N (0x4E), then þ (0xFE),
// then ÿ (0xFF). A dated file comes first, then undated DV, then video that is not DV, then a file
// with nothing to play.
TEST_F(EntryTest, UndatedAndUnreadableSortAfterDated)
{
    const QString path = Clip("a.avi");
    // The same path is used for all four entries, so the rest of the key is identical and the stem
    // alone decides the comparisons below.
    const TaviFichier dated = Entry(path);
    probe.prepared.firstDateValid = false;
    const TaviFichier undated = Entry(path);
    probe.prepared.dvFound = false;
    const TaviFichier notDV = Entry(path);
    probe.prepared = TProbeResults{};
    const TaviFichier empty = Entry(path);
    ASSERT_EQ(dated.DatecodeStem(), "20240708195558");
    ASSERT_EQ(undated.DatecodeStem(), "N/A");
    ASSERT_EQ(notDV.DatecodeStem(), "þ");
    ASSERT_EQ(empty.DatecodeStem(), "ÿ");
    EXPECT_LT(dated.DatecodeKey(), undated.DatecodeKey());
    EXPECT_LT(undated.DatecodeKey(), notDV.DatecodeKey());
    EXPECT_LT(notDV.DatecodeKey(), empty.DatecodeKey());
}

// When the first probe fails and the file's code is not exactly dvsd, the entry asks once more
// with dvsd as the handler. DVSD in capitals counts as different and is retried. A probe that
// throws is treated like one that returns false, so it gets its second try as well.
TEST_F(EntryTest, CodecRetryReadsTheFileAsDvsdWithoutChangingIt)
{
    const struct {
        const char* onDisk;
        bool answer, answerOverride, throwing;
        std::vector<uint32_t> handlers; // the probes run
        bool dv;
    } cases[] = {
        {"dv25", false, true, false, {0, fourcc("dvsd")}, true},
        {"DVSD", false, true, false, {0, fourcc("dvsd")}, true},
        {"dv25", false, false, false, {0, fourcc("dvsd")}, false},
        {"dv25", false, false, true, {0, fourcc("dvsd")}, false},
        {"dvsd", false, true, false, {0}, false}, // already dvsd: nothing to retry
        {"dv25", true, false, false, {0}, true},
    };
    // Gives each row a file name of its own, since rows share codecs and the earlier copies remain
    // in the folder.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.onDisk);
        const QString path = Clip(QString("retry%1.avi").arg(n++));
        const uint32_t code = Code(c.onDisk);
        ASSERT_TRUE(WriteAviCodec(path, code));
        // Read-only, so the retry has to work on a file it may not write to. The modification time
        // and the hash are taken after this and after the codec is written, so that they describe
        // the file as the entry finds it.
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        const QDateTime modified = QFileInfo(path).lastModified();
        const QByteArray before = FileHash(path);
        probe.calls.clear();
        probe.answer = c.answer;
        probe.answerOverride = c.answerOverride;
        probe.throwing = c.throwing;
        probe.prepared = DVResults();

        const TaviFichier e = Entry(path);

        // An ASSERT, because the loop below indexes calls by the number of handlers expected.
        ASSERT_EQ(probe.calls.size(), c.handlers.size());
        for (size_t i = 0; i < c.handlers.size(); ++i) {
            EXPECT_EQ(probe.calls[i].handler, c.handlers[i]);
            EXPECT_EQ(probe.calls[i].path, path);
            EXPECT_EQ(probe.calls[i].codecOnDisk, code); // the file keeps its own code all along
        }
        EXPECT_EQ(FileHash(path), before);
        EXPECT_EQ(QFileInfo(path).lastModified(), modified);
        EXPECT_EQ(e.IsDV(), c.dv);
        if (c.dv) {
            EXPECT_EQ(e.Codec(), "dvsd");
            EXPECT_EQ(e.DatecodeStem(), "20240708195558");
        } else {
            // Nothing a failed probe left behind is shown.
            EXPECT_EQ(e.DatecodeStem(), "ÿ");
            EXPECT_EQ(e.DatecodeText(), "");
            EXPECT_EQ(e.TimecodeText(), "");
            EXPECT_EQ(e.PictureText(), "N/A");
            EXPECT_EQ(e.AudioText(), "N/A");
            EXPECT_EQ(e.Codec(), "");
        }
    }
}

// The probe's code is preferred over the header's when it consists of printable characters. A 0 or
// a control character such as 0x1F falls back to the file's own CDVC, while spaces count as
// printable and are kept. The literal with 0x1F is split because the d after it would otherwise be
// read as another hex digit.
TEST_F(EntryTest, CodecFromTheProbeOnlyWhenPrintable)
{
    const QString path = Clip("cdvc.avi");
    ASSERT_TRUE(WriteAviCodec(path, fourcc("CDVC")));
    const struct {
        uint32_t compression;
        const char* codec;
    } cases[] = {
        {fourcc("dvsd"), "dvsd"},
        {0, "CDVC"}, // BI_RGB: the header's code stays
        {fourcc("dv\x1f"
                "d"),
         "CDVC"},
        {fourcc("d v "), "d v "},
    };
    for (const auto& c : cases) {
        probe.prepared.video.compression = c.compression;
        EXPECT_EQ(Entry(path).Codec(), c.codec);
    }
}

TEST_F(EntryTest, BuiltInProbeFindsNothing)
{
    // A null pointer puts the built-in probe back in place of the fake. The clip is a valid one,
    // so the empty result is due to the probe.
    SetFileProbe(nullptr);
    const TaviFichier e = Entry(Clip("clip.avi"));
    EXPECT_EQ(e.DatecodeStem(), "ÿ");
    EXPECT_EQ(e.PictureText(), "N/A");
    EXPECT_FALSE(e.IsDV());
}

// The files beside a clip are looked for under its base name, whatever the case of its own
// extension. Each check after a change builds a new entry rather than asking the old one again.
TEST_F(EntryTest, SceneAndSubtitleFilesBeside)
{
    const QString path = Clip("Holiday.AVI");
    EXPECT_FALSE(Entry(path).HasSceneFile());
    WriteBytes(dir.filePath("Holiday.scn"), "x");
    ASSERT_TRUE(QDir(dir.path()).mkdir("Holiday.srt")); // a folder is no subtitle file
    TaviFichier e = Entry(path);
    EXPECT_TRUE(e.HasSceneFile());
    EXPECT_FALSE(e.HasSubtitleFile());
    // The folder has to go first, as a file of the same name cannot be created while it exists.
    ASSERT_TRUE(QDir(dir.path()).rmdir("Holiday.srt"));
    WriteBytes(dir.filePath("Holiday.srt"), "x");
    EXPECT_TRUE(Entry(path).HasSubtitleFile());
}

TEST_F(EntryTest, SortTextOfEveryIndex)
{
    const TaviFichier e = Entry(Clip("Sort.Me.avi"));
    // The order must be that of SortIndexes(): alpha, taille, modify, extension, path, datecode,
    // timecode, duree. An index added or moved there needs the same change here.
    const QString expected[] = {e.AlphaKey(), e.SizeKey(),     e.DateKey(),     e.ExtensionKey(),
                                e.PathKey(),  e.DatecodeKey(), e.TimecodeKey(), e.DurationKey()};
    for (size_t i = 0; i < SortIndexes().size(); ++i) {
        EXPECT_EQ(e.SortText(SortIndexes()[i]), expected[i]) << SortIndexes()[i].key.toStdString();
        // With the path at the end of every key, two files equal in the sorted property still have
        // a fixed order.
        EXPECT_TRUE(e.SortText(SortIndexes()[i]).endsWith(e.PathKey()));
    }
    // An index the entry does not know gives an empty text instead of falling back to the
    // alphabetical one, as SortIndexByName does.
    EXPECT_EQ(e.SortText({"autre", "", ""}), "");
    // The plain file record knows size and dates but not what is in the video, so datecode gives
    // an empty text while taille gives the same key as the full entry.
    const TSRFichier plain(e.FullPath());
    EXPECT_EQ(plain.SortText(SortIndexByName("datecode")), "");
    EXPECT_EQ(plain.SortText(SortIndexByName("taille")), e.SizeKey());
}

TEST_F(EntryTest, MissingPathLeavesTheEntryEmpty)
{
    // A path that does not exist is dropped altogether: the entry keeps no name, its stem is empty
    // rather than ÿ, and the probe is not run.
    const TaviFichier e(dir.filePath("absent.avi"));
    EXPECT_FALSE(e.Found());
    EXPECT_EQ(e.FullPath(), "");
    EXPECT_EQ(e.DatecodeStem(), "");
    EXPECT_TRUE(probe.calls.empty());
    const TaviFichier found(Clip("present.avi"));
    EXPECT_TRUE(found.Found());
    EXPECT_EQ(found.FullPath(), dir.filePath("present.avi"));
    EXPECT_EQ(found.DatecodeStem(), "20240708195558");
}

// Entries built on two threads never run the shared probe at the same time.
TEST_F(EntryTest, EntryLockSerialisesTheProbe)
{
    std::atomic<int> inside{0}, overlaps{0};
    // Runs inside every Probe call, on whichever thread builds the entry. The sleep keeps each
    // probe going long enough for the other thread to run into it if nothing held it back.
    probe.during = [&] {
        // The increment and the test form one atomic step, so of two threads inside together at
        // least one sees a value above 1.
        if (++inside > 1) ++overlaps;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --inside;
    };
    const QString path = Clip("shared.avi");
    std::atomic<int> dated{0};
    auto build = [&] {
        for (int i = 0; i < 15; ++i)
            if (Entry(path).DatecodeStem() == "20240708195558") ++dated;
    };
    std::thread other(build);
    build();
    // The join comes before the counters are read and before they go out of scope, as both threads
    // use them by reference. Two threads of 15 entries make the 30 expected.
    other.join();
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(dated, 30);
}

// The extension starts at the last dot of the file name, is turned to lower case and keeps its
// dot. A dot in a folder name does not count, a name such as .cache is all extension with an empty
// base name, and a path ending in a slash is all folder.
TEST(ListFichier, NameParts)
{
    const struct {
        const char* path;
        const char* fileName;
        const char* extension;
        const char* folder;
        const char* baseName;
    } cases[] = {
        {"/Vidéos/Été/Clip.Final.AVI", "Clip.Final.AVI", ".avi", "/Vidéos/Été/", "Clip.Final"},
        {"/my.films/clip", "clip", "", "/my.films/", "clip"},
        {"/v/.cache", ".cache", ".cache", "/v/", ""},
        {"clip.avi", "clip.avi", ".avi", "", "clip"},
        {"/v/dossier/", "", "", "/v/dossier/", ""},
    };
    for (const auto& c : cases) {
        const TAbstractListFichier e(QString::fromUtf8(c.path));
        const QString path = QString::fromUtf8(c.path);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(e.FullPath(), path);
        EXPECT_EQ(e.FileName(), QString::fromUtf8(c.fileName));
        EXPECT_EQ(e.Extension(), c.extension);
        EXPECT_EQ(e.Folder(), QString::fromUtf8(c.folder));
        EXPECT_EQ(e.BaseName(), QString::fromUtf8(c.baseName));
        // Name first and then the whole path, both in lower case: files sort by name wherever they
        // lie, and files of the same name by folder.
        EXPECT_EQ(e.AlphaKey(), (QString::fromUtf8(c.fileName) + path).toLower());
        EXPECT_EQ(e.ExtensionKey(), QString::fromUtf8(c.extension) + path.toLower());
        EXPECT_EQ(e.PathKey(), path.toLower());
    }
    // Lower case covers accented letters too, not only ASCII.
    EXPECT_EQ(TAbstractListFichier("/V/É.AVI").PathKey(), "/v/é.avi");
}

TEST(ListFichier, SearchRecord)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.avi"), b = dir.filePath("b.avi");
    WriteBytes(a, QByteArray(100, 'x'));
    WriteBytes(b, QByteArray(100, 'y'));
    const QDateTime written(QDate(2023, 4, 5), QTime(6, 7, 8));
    const QDateTime read(QDate(2023, 5, 6), QTime(7, 8, 9));
    {
        // The block closes the file before its permissions change. The times must be set first,
        // since opening it for writing would fail once it is read-only.
        QFile f(a);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
        ASSERT_TRUE(f.setFileTime(read, QFileDevice::FileAccessTime));
    }
    ASSERT_TRUE(QFile::setPermissions(a, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    const TSRFichier ea(dir.path() + "/", QFileInfo(a));
    // Built from a path alone, whereas ea comes from a folder and a record: both constructors have
    // to fill in the same fields.
    const TSRFichier eb(b);
    EXPECT_EQ(ea.FullPath(), a);
    EXPECT_EQ(ea.Size(), 100);
    EXPECT_EQ(ea.SizeHigh(), 0u);
    EXPECT_EQ(ea.SizeLow(), 100u);
    EXPECT_EQ(ea.LastWriteTime(), Date(2023, 4, 5, 6, 7, 8));
    EXPECT_EQ(ea.LastAccessTime(), Date(2023, 5, 6, 7, 8, 9));
    const QDateTime birth = QFileInfo(a).birthTime();
    // Not every file system records a creation time. Where there is none, the last write time
    // stands in for it.
    if (birth.isValid())
        EXPECT_GT(ea.CreationTime(), ea.LastWriteTime()); // made today, dated back in 2023
    else
        EXPECT_EQ(ea.CreationTime(), ea.LastWriteTime());
    EXPECT_TRUE(ea.ReadOnly());
    // Compared as a whole, so an ordinary read-only file must carry no other attribute.
    EXPECT_EQ(ea.Attributes(), uint32_t(faReadOnly));
    EXPECT_FALSE(eb.ReadOnly());
    EXPECT_EQ(eb.Attributes(), 0u);
    EXPECT_EQ(ea.DateKey(), "20230405060708" + ea.PathKey());

    // Equal sizes: the paths decide.
    EXPECT_EQ(ea.SizeKey(), "00000000000000000000000000000064" + ea.PathKey());
    // The first 32 characters are the size in hexadecimal, 16 digits for the high half and 16 for
    // the low; 100 bytes end in 64. Fixed width makes text order follow size order.
    EXPECT_EQ(ea.SizeKey().left(32), eb.SizeKey().left(32));
    EXPECT_LT(ea.SizeKey(), eb.SizeKey());

    // Beyond 4 GiB the high half counts (a sparse file).
    const QString big = dir.filePath("big.avi");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 5 GiB is 0x140000000, so the high half is 1 and the low half 0x40000000. Resizing sets
        // the length without writing the data.
        ASSERT_TRUE(f.resize(INT64_C(5) << 30));
    }
    const TSRFichier eBig(big);
    EXPECT_EQ(eBig.SizeHigh(), 1u);
    EXPECT_EQ(eBig.SizeLow(), 0x40000000u);
    EXPECT_EQ(eBig.Size(), INT64_C(5) << 30);
    EXPECT_EQ(eBig.SizeKey(), "00000000000000010000000040000000" + eBig.PathKey());
    EXPECT_LT(ea.SizeKey(), eBig.SizeKey());
    QFile::remove(big);

    const TSRFichier folder(dir.path());
    // Tested as a bit, since a folder may carry other attributes as well.
    EXPECT_TRUE(folder.Attributes() & faDirectory);
}

TEST(SortIndex, TableAndLookup)
{
    const char* keys[] = {"alpha", "taille", "modify", "extension", "path", "datecode", "timecode", "duree"};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(SortIndexes()[i].key, keys[i]);
        // The lookup must return the very entry of the table, caption and description included,
        // and not just a matching key.
        EXPECT_EQ(SortIndexByName(keys[i]), SortIndexes()[i]);
    }
    EXPECT_EQ(SortIndexByName("duree").description, "selon la durée");
    EXPECT_EQ(SortIndexByName("duree").caption, "tri selon la durée");
    EXPECT_EQ(SortIndexByName("timecode").caption, "Tri selon le timecode");
    EXPECT_EQ(SortIndexByName("extension").description, "selon l'extension");
    // Unknown names fall back to the alphabetical index. Case matters: DUREE is not duree and also
    // ends up at alpha.
    for (const char* unknown : {"", "Alpha", "size", "DUREE"})
        EXPECT_EQ(SortIndexByName(unknown).key, "alpha") << unknown;
    EXPECT_EQ(SortIndexByName("nope").caption, "Tri alphabétique");
}

} // namespace

// ---- raw DV and captures cut short ------------------------------------------------------------

namespace {

// A raw DV file as its probe reports it: DV of neither AVI type, its system from its height.
TEST_F(EntryTest, RawDVIsDVOfNeitherType)
{
    const struct {
        int height;
        const char* picture;
        uint8_t system;
    } cases[] = {{576, "720 x 576 (Pal", SYSTEM_625_50}, {480, "720 x 480 (NTSC", SYSTEM_525_60}};
    const QString path = dir.filePath("tape.dv");
    // Zeros are enough here, as the fake probe supplies everything about the content. The same
    // 144000 bytes serve the NTSC row too.
    WriteBytes(path, QByteArray(144000, '\0'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        probe.prepared = DVResults(720, c.height);
        // This flag is what sets raw DV apart: with it the type is 0, although the other results
        // are those of an ordinary DV file.
        probe.prepared.rawDV = true;
        probe.prepared.streamCount = 1;
        const TaviFichier e = Entry(path);
        EXPECT_TRUE(e.IsDV());
        EXPECT_TRUE(e.IsRawDV());
        EXPECT_EQ(e.DVType(), 0);
        EXPECT_EQ(e.DVTypeText(), " (DV brut)");
        EXPECT_EQ(e.PictureText(), c.picture);
        EXPECT_EQ(e.System(), c.system);
        EXPECT_EQ(e.Codec(), "dvsd");
        EXPECT_EQ(e.DatecodeStem(), "20240708195558");
        EXPECT_FALSE(e.CutShort());
        EXPECT_TRUE(e.TruncatedText().isEmpty());
    }
}

TEST(VideoExtensions, AreAviAndRawDV)
{
    // The dot is part of the extension and the whole text must match, in any case: dv without its
    // dot and .dvd are both refused.
    for (const char* yes : {".avi", ".AVI", ".dv", ".DV", ".dif", ".Dif"}) EXPECT_TRUE(IsVideoExtension(yes)) << yes;
    for (const char* no : {"", ".txt", ".dvd", ".mov", "dv", ".avi.txt"}) EXPECT_FALSE(IsVideoExtension(no)) << no;
}

// Gives the unsigned bytes that riff::le32 reads. There is no range check, so the caller keeps at
// within the array; the pointer is valid only while the array lives and is not changed.
const uint8_t* Bytes(const QByteArray& bytes, qsizetype at)
{
    return reinterpret_cast<const uint8_t*>(bytes.constData() + at);
}

// A clip of ten frames cut: the entry counts the frames still there against those announced.
class CutShortEntry : public EntryTest, public ::testing::WithParamInterface<int> {};

TEST_P(CutShortEntry, TellsTheReadableFramesAgainstTheAnnouncedOnes)
{
    fixtures::ClipSpec clipSpec;
    clipSpec.dvType = GetParam();
    clipSpec.frames = 10;
    const QString whole = dir.filePath("whole.avi");
    QString error;
    ASSERT_TRUE(fixtures::WriteDVClip(whole, clipSpec, &error)) << error.toStdString();
    QFile f(whole);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The header of the video chunk of frame 6 (the movi list's chunks walked): cut there, then
    // within that frame, then after it.
    qsizetype at = bytes.indexOf("movi") + 4;
    // A chunk is a four-character id, a little-endian length and its data, padded to an even
    // length: 8 + 7 data bytes take 16. Chunks whose id starts with 00 belong to the video stream;
    // others are stepped over without counting. If movi is missing, indexOf gives -1 and at
    // becomes 3, so the loop does not run and the check after it fails.
    for (int video = 0; at > 4 && at + 8 <= bytes.size(); at += 8 + ((riff::le32(Bytes(bytes, at + 4)) + 1) & ~1u)) {
        if (bytes.mid(at, 2) == "00" && video++ == 6) break;
    }
    ASSERT_GT(at, 4);
    // The last cut needs all of frame 6, its 8 header bytes and 144000 data bytes, with more of
    // the file after it.
    ASSERT_LT(at + 8 + 144000, bytes.size());
    const struct {
        qsizetype length;
        int readable;
    } cases[] = {{at, 6}, {at + 8 + 70000, 6}, {at + 8 + 144000, 7}};
    // Frames 0 to 5 lie before the first cut, so 6 are readable. Cutting 70000 bytes into frame 6
    // adds none, as a partial frame does not count; cutting right after it gives 7.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const QString cut = dir.filePath(QString("cut%1.avi").arg(c.length));
        WriteBytes(cut, bytes.left(c.length));
        // The prepared probe reports the same duration of one second for each cut. The entry has
        // to replace it by its own count: 6 frames * 400000 = 2400000.
        probe.prepared = clipSpec.dvType == 1 ? InterleavedResults(1u << 21, 1) : DVResults();
        const TaviFichier e = Entry(cut);
        EXPECT_TRUE(e.CutShort());
        EXPECT_EQ(e.AnnouncedFrames(), 10);
        EXPECT_EQ(e.ReadableFrames(), c.readable);
        EXPECT_EQ(e.FrameCount(), c.readable);
        EXPECT_EQ(e.Duration(), int64_t(c.readable) * 400000);
        EXPECT_EQ(e.TruncatedText(), QString("Fichier tronqué : %1 images lisibles sur 10 annoncées").arg(c.readable));
        EXPECT_EQ(e.DVType(), clipSpec.dvType);
    }
    // The same probe results are still in place here, so only the complete file makes the
    // difference.
    const TaviFichier e = Entry(whole);
    EXPECT_FALSE(e.CutShort());
    EXPECT_TRUE(e.TruncatedText().isEmpty());
}

// The parameter is the DV type of the clip, with interleaved sound in type 1 and a separate sound
// stream in type 2.
INSTANTIATE_TEST_SUITE_P(Types, CutShortEntry, ::testing::Values(1, 2));

} // namespace
