// Sound in DV frames: samples written into real encoded frames read back equal, by this code
// and by ffmpeg, and nothing outside the audio blocks changes.
#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QTemporaryDir>

#include "dv/dvaudio.h"
#include "dv/dvcodes.h"
#include "dv/dvframemeta.h"
#include "dvclip.h"
#include "testtools.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

// Reduces the offset to its place within one DIF sequence and tries the nine audio blocks there.
// The first three bytes of a block are its ID and count as outside, so a write that touched them
// would be noticed.
bool inAudioBlockData(size_t offset)
{
    const int inSeq = int(offset % DV_SEQUENCE_SIZE);
    for (int k = 0; k < 9; ++k)
        if (inSeq >= DVAudioBlockOffset(k) + 3 && inSeq < DVAudioBlockOffset(k) + DV_BLOCK_SIZE) return true;
    return false;
}

// A tone per channel (different per channel and pair) with a little noise, over the full range.
std::vector<int16_t> pcm(uint32_t first, uint32_t count, uint32_t rate, int pairIndex)
{
    std::vector<int16_t> v(size_t(count) * 2);
    // Seeding with the first sample's index keeps the noise repeatable from run to run, yet
    // different from frame to frame.
    uint32_t noise = 12345 + first;
    for (uint32_t i = 0; i < count; ++i)
        for (int c = 0; c < 2; ++c) {
            noise = noise * 1103515245 + 12345;
            // Time runs from the start of the clip, not of the frame, so the tone goes on smoothly
            // across frame borders.
            const double t = double(first + i) / rate;
            // Pair 0 gets 220 and 440 Hz, pair 1 gets 660 and 880 Hz, so swapped channels or pairs
            // cannot compare equal.
            const double f = 220.0 * (1 + c + 2 * pairIndex);
            // The noise adds between -2048 and 2047 to a tone of full height. Without the clamp
            // the sum could leave the 16-bit range, where the conversion is undefined.
            v[2 * i + c] = int16_t(
                std::clamp(32767.0 * std::sin(2 * M_PI * f * t) + double(int(noise >> 20) - 2048), -32768.0, 32767.0));
        }
    return v;
}

} // namespace

TEST(DVAudio, TwelveBitCoding)
{
    // Every code but the missing-sample mark comes back as itself; the coding keeps the order
    // of values and the error stays within the step of the segment.
    for (int code = 0; code < 0x1000; ++code) {
        // 0x800 decodes to 0 like true silence, so it cannot come back as itself; the loop below
        // checks that encoding does not produce it.
        if (code == 0x800) continue;
        ASSERT_EQ(DVAudioEncode12(DVAudioDecode12(uint16_t(code))), code) << code;
    }
    EXPECT_EQ(DVAudioDecode12(0x800), 0);
    // Lower than any 16-bit value, so that the first comparison holds.
    int previous = -40000;
    for (int x = -32768; x <= 32767; ++x) {
        const uint16_t code = DVAudioEncode12(int16_t(x));
        ASSERT_NE(code, 0x800);
        const int back = DVAudioDecode12(code);
        ASSERT_GE(back, previous) << x;
        ASSERT_LE(std::abs(back - x), 128) << x;
        // Quiet samples, from -512 to 511, survive without loss; beyond that the steps grow, up to
        // the error of 128 allowed above.
        if (x >= -512 && x < 512) ASSERT_EQ(back, x);
        previous = back;
    }
}

TEST(DVAudio, SamplesPerFrame)
{
    for (uint32_t rate : {48000u, 44100u, 32000u}) {
        for (bool is525 : {false, true}) {
            uint64_t total = 0;
            const uint64_t frames = 30000;
            for (uint64_t f = 0; f < frames; ++f) {
                const uint32_t s = DVAudioSamplesInFrame(is525, rate, f);
                ASSERT_GE(s, DVAudioMinSamples(is525, rate));
                ASSERT_LE(s, DVAudioMaxSamples(is525, rate));
                total += s;
            }
            // Over 30000 frames (1001 s in 525/60, 1200 s in 625/50) the count is exact.
            EXPECT_EQ(total, is525 ? uint64_t(rate) * 1001 : uint64_t(rate) * 1200) << rate << " " << is525;
        }
    }
    // 48000 * 1001 / 30000 is 1601.6 samples a frame, so the count has to vary: 1600 in frame 0,
    // 1602 in frame 6. In 625/50, 44100 / 25 is exactly 1764.
    EXPECT_EQ(DVAudioSamplesInFrame(true, 48000, 0), 1600u);
    EXPECT_EQ(DVAudioSamplesInFrame(true, 48000, 6), 1602u);
    EXPECT_EQ(DVAudioSamplesInFrame(false, 44100, 3), 1764u);
}

TEST(DVAudio, RefusesWhatTheFormatCannotHold)
{
    // An even fill makes any stray write visible: every refusal must come before the first byte is
    // changed.
    std::vector<uint8_t> frame(DV_FRAME_SIZE_625, 0x55);
    const auto before = frame;
    TDVAudioBlock a;
    a.sampleRate = 22050;
    a.samples = 1000;
    EXPECT_FALSE(WriteDVAudio(frame.data(), 12, a));
    // Twelve-bit sound is refused at 48000 Hz although 1920 is a normal count for a 625/50 frame
    // at that rate.
    a.sampleRate = 48000;
    a.twelveBit = true;
    a.samples = 1920;
    EXPECT_FALSE(WriteDVAudio(frame.data(), 12, a));
    a.twelveBit = false;
    a.samples = 1945;
    EXPECT_FALSE(WriteDVAudio(frame.data(), 12, a));
    a.samples = 1620; // a 525/60 count in a 625/50 frame
    EXPECT_FALSE(WriteDVAudio(frame.data(), 12, a));
    EXPECT_EQ(frame, before);
    // The fill byte 0x55 is not the source pack's ID 0x50, so the reader finds no description of
    // the sound and gives up.
    TDVAudioSamples out;
    EXPECT_FALSE(ReadDVAudio(frame.data(), 12, out)); // no AAUX source pack
}

struct AudioCase {
    bool pal;
    uint32_t rate;
    bool twelveBit;
};

class DVAudioRoundTrip : public ::testing::TestWithParam<AudioCase> {};

TEST_P(DVAudioRoundTrip, WrittenSamplesReadBackHereAndInFfmpeg)
{
    const AudioCase c = GetParam();
    ClipSpec clipSpec;
    clipSpec.pal = c.pal;
    // A 44100 Hz case starts from a clip encoded at 48000 Hz, so writing must also replace the
    // rate recorded in the frame.
    clipSpec.audioRate = c.rate == 32000 ? 32000 : 48000;
    clipSpec.frames = 8;
    auto frames = EncodeClipFrames(clipSpec, 0, clipSpec.frames);
    ASSERT_EQ(frames.size(), clipSpec.frames);
    const int n = c.pal ? 12 : 10;
    std::vector<int16_t> expected[2];
    QByteArray raw;
    // Samples written so far; it is the start index of the next frame's tone.
    uint32_t done = 0;
    for (uint32_t f = 0; f < clipSpec.frames; ++f) {
        const uint32_t count = DVAudioSamplesInFrame(!c.pal, c.rate, f);
        const std::vector<int16_t> p0 = pcm(done, count, c.rate, 0), p1 = pcm(done, count, c.rate, 1);
        TDVAudioBlock a;
        a.sampleRate = c.rate;
        a.twelveBit = c.twelveBit;
        a.samples = count;
        a.pair[0] = p0.data();
        // Only twelve-bit sound has a second pair of channels.
        a.pair[1] = c.twelveBit ? p1.data() : nullptr;
        std::vector<uint8_t> frame = frames[f];
        ASSERT_TRUE(WriteDVAudio(frame.data(), n, a));
        for (size_t i = 0; i < frame.size(); ++i)
            if (!inAudioBlockData(i)) ASSERT_EQ(frame[i], frames[f][i]) << "frame " << f << " byte " << i;

        // What a reader should get: 12-bit samples as their coding gives them back.
        std::vector<int16_t> want[2] = {p0, p1};
        // In 16 bits the lowest value, -32768, has the bit pattern that DV keeps for a missing
        // sample, so it is expected back as -32767.
        for (auto& pair : want)
            for (auto& v : pair) v = c.twelveBit ? DVAudioDecode12(DVAudioEncode12(v)) : std::max<int16_t>(v, -32767);
        TDVAudioSamples back;
        ASSERT_TRUE(ReadDVAudio(frame.data(), n, back));
        EXPECT_EQ(back.sampleRate, c.rate);
        EXPECT_EQ(back.twelveBit, c.twelveBit);
        ASSERT_EQ(back.samples, count);
        EXPECT_EQ(back.pair[0], want[0]);
        if (c.twelveBit) EXPECT_EQ(back.pair[1], want[1]);

        const DVFrameMeta meta = DecodeFrameMeta(frame.data(), n);
        ASSERT_TRUE(meta.hasAudio);
        EXPECT_EQ(meta.audio.sampleRate, c.rate);
        EXPECT_EQ(meta.audio.bitsPerSample, c.twelveBit ? 12u : 16u);
        EXPECT_EQ(meta.audio.channels, c.twelveBit ? 4u : 2u);
        // Collects what each pair should hold over the whole clip, for the comparison with
        // ffmpeg's output.
        for (int p = 0; p < (c.twelveBit ? 2 : 1); ++p)
            expected[p].insert(expected[p].end(), want[p].begin(), want[p].end());
        raw.append(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size()));
        done += count;
    }

    // ffmpeg reads the same samples from the raw DV stream, pair by pair.
    QTemporaryDir dir;
    const QString path = WriteTestFile(QDir(dir.path()), "audio.dv", raw);
    for (int p = 0; p < (c.twelveBit ? 2 : 1); ++p) {
        // ffmpeg shows each pair as a stereo stream of its own, picked by "0:a:0" or "0:a:1", and
        // sends bare samples to standard output.
        const RunResult r = RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-f", "dv", "-i", path, "-map",
                                                  QString("0:a:%1").arg(p), "-c:a", "pcm_s16le", "-f", "s16le", "-"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Two bytes per sample. The sizes must agree before memcmp runs, or it could read past the
        // shorter buffer.
        ASSERT_EQ(size_t(r.out.size()), expected[p].size() * 2) << "pair " << p;
        EXPECT_EQ(std::memcmp(r.out.constData(), expected[p].data(), size_t(r.out.size())), 0) << "pair " << p;
    }
}

// Twelve-bit sound appears at 32000 Hz only; the sixteen-bit cases cover all three rates in both
// systems.
INSTANTIATE_TEST_SUITE_P(Formats, DVAudioRoundTrip,
                         ::testing::Values(AudioCase{true, 48000, false}, AudioCase{true, 44100, false},
                                           AudioCase{true, 32000, false}, AudioCase{true, 32000, true},
                                           AudioCase{false, 48000, false}, AudioCase{false, 44100, false},
                                           AudioCase{false, 32000, false}, AudioCase{false, 32000, true}),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // for example "Pal32000FourChannels12".
                             return std::string(info.param.pal ? "Pal" : "Ntsc") + std::to_string(info.param.rate)
                                    + (info.param.twelveBit ? "FourChannels12" : "Stereo16");
                         });
