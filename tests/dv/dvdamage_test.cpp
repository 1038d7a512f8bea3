// Damage read from DV frames: the status of video blocks and the error codes of sound samples
// written by the clip generator into real encoded frames are counted exactly, and only where the
// frame says there is sound; a frame without damage reports none.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "dv/dvaudio.h"
#include "dv/dvcodes.h"
#include "dv/dvdamage.h"
#include "dvclip.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

// One encoded frame per system, made once.
const std::vector<uint8_t>& EncodedFrame(bool pal)
{
    static std::map<bool, std::vector<uint8_t>> frames;
    auto it = frames.find(pal);
    if (it == frames.end()) {
        ClipSpec clipSpec;
        clipSpec.pal = pal;
        clipSpec.frames = 1;
        QString error;
        auto encoded = EncodeClipFrames(clipSpec, 0, 1, &error);
        it = frames.emplace(pal, encoded.empty() ? std::vector<uint8_t>() : encoded[0]).first;
    }
    return it->second;
}

std::vector<uint8_t> DamagedFrame(const ClipSpec& clipSpec)
{
    std::vector<uint8_t> frame = EncodedFrame(clipSpec.pal);
    if (!frame.empty()) StampClipFrame(frame, clipSpec, 0);
    return frame;
}

struct StaCount {
    int sequence; // -1: the whole frame
    int sta;
    uint32_t count;
};

} // namespace

TEST(DVDamage, CountsTheStatusAndSoundErrorsWritten)
{
    const struct Case {
        const char* name;
        bool pal;
        uint32_t rate;
        std::vector<ClipDamage> damage;
        std::vector<StaCount> sta;
        uint32_t damaged, unconcealed;
        bool fullyConcealed;
        uint32_t audioErrors;
    } cases[] = {
        {"clean PAL", true, 48000, {}, {{-1, 0, 1620}, {0, 0, 135}, {11, 0, 135}}, 0, 0, false, 0},
        {"clean NTSC 12-bit", false, 32000, {}, {{-1, 0, 1350}, {9, 0, 135}}, 0, 0, false, 0},
        {"concealed and not, two sequences",
         true,
         48000,
         {{.sequence = 0, .firstBlock = 0, .blocks = 10, .sta = 0x2},
          {.sequence = 11, .firstBlock = 130, .blocks = 5, .sta = 0x7}},
         {{-1, 0, 1605}, {-1, 2, 10}, {-1, 7, 5}, {0, 0, 125}, {0, 2, 10}, {11, 0, 130}, {11, 7, 5}, {5, 0, 135}},
         15,
         5,
         false,
         0},
        {"a whole sequence in error, NTSC",
         false,
         48000,
         {{.sequence = 9, .firstBlock = 0, .blocks = 135, .sta = 0xF}},
         {{-1, 0, 1215}, {-1, 0xF, 135}, {9, 0xF, 135}, {9, 0, 0}},
         135,
         135,
         false,
         0},
        {"every block concealed",
         true,
         48000,
         [] {
             std::vector<ClipDamage> all;
             for (int s = 0; s < 12; ++s) all.push_back({.sequence = s, .firstBlock = 0, .blocks = 135, .sta = 0xA});
             return all;
         }(),
         {{-1, 0, 0}, {-1, 0xA, 1620}},
         1620,
         0,
         true,
         0},
        // Frame 0 of PAL 48 kHz holds 1920 samples a channel; its blocks have room for 1944: the
        // codes past the count are padding, not errors.
        {"16-bit, both channels, and past the sample count",
         true,
         48000,
         {{.channel = 0, .firstSample = 0, .samples = 10},
          {.channel = 1, .firstSample = 100, .samples = 5},
          {.channel = 0, .firstSample = 1920, .samples = 24},
          {.channel = 1, .firstSample = 1930, .samples = 14}},
         {{-1, 0, 1620}},
         0,
         0,
         false,
         15},
        // 12-bit at 32 kHz in 525/60: frame 0 holds 1067 samples, room for 1080; the clip
        // declares two channels (the first pair), so the second pair's codes are not counted.
        {"12-bit, first pair only, below the count only",
         false,
         32000,
         {{.channel = 0, .firstSample = 0, .samples = 5},
          {.channel = 1, .firstSample = 5, .samples = 5},
          {.channel = 1, .firstSample = 1066, .samples = 14},
          {.channel = 2, .firstSample = 0, .samples = 100},
          {.channel = 3, .firstSample = 500, .samples = 50}},
         {{-1, 0, 1350}},
         0,
         0,
         false,
         11},
        {"video and sound together",
         true,
         32000,
         {{.sequence = 3, .firstBlock = 20, .blocks = 1, .sta = 0x1, .channel = 0, .firstSample = 7, .samples = 1}},
         {{-1, 1, 1}, {3, 1, 1}, {3, 0, 134}},
         1,
         0,
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipSpec clipSpec;
        clipSpec.pal = c.pal;
        clipSpec.audioRate = c.rate;
        clipSpec.frames = 1;
        clipSpec.damage = c.damage;
        const std::vector<uint8_t> frame = DamagedFrame(clipSpec);
        ASSERT_FALSE(frame.empty()) << "ffmpeg could not encode";
        TDVFrameDamage d;
        ASSERT_TRUE(AnalyseDVFrameDamage(frame.data(), frame.size(), d));
        EXPECT_EQ(d.sequences, c.pal ? 12 : 10);
        for (const StaCount& s : c.sta) {
            const uint32_t got = s.sequence < 0 ? d.sta[s.sta] : d.sequenceSta[s.sequence][s.sta];
            EXPECT_EQ(got, s.count) << "sequence " << s.sequence << " STA " << s.sta;
        }
        for (int v = 0; v < DV_STA_VALUES; ++v) {
            uint32_t sum = 0;
            for (int s = 0; s < d.sequences; ++s) sum += d.sequenceSta[s][v];
            EXPECT_EQ(sum, d.sta[v]) << "STA " << v;
        }
        EXPECT_EQ(d.damagedBlocks, c.damaged);
        EXPECT_EQ(d.unconcealedBlocks, c.unconcealed);
        EXPECT_EQ(d.fullyConcealed, c.fullyConcealed);
        EXPECT_TRUE(d.audioChecked);
        EXPECT_EQ(d.audioErrors, c.audioErrors);
        EXPECT_EQ(d.Damaged(), c.damaged > 0 || c.audioErrors > 0);
    }
}

TEST(DVDamage, ErrorCodesLieWhereTheSoundReaderFindsThem)
{
    // The sound written by the frame writer, a code of error put in by the clip generator at
    // chosen samples: reading the sound back finds exactly those samples silenced (the reader
    // turns error codes into 0), so that the generator's places are the format's.
    for (const bool pal : {true, false})
        for (const bool twelveBit : {false, true}) {
            SCOPED_TRACE(testing::Message() << (pal ? "PAL" : "NTSC") << (twelveBit ? " 12-bit" : " 16-bit"));
            std::vector<uint8_t> frame = EncodedFrame(pal);
            ASSERT_FALSE(frame.empty());
            const int n = pal ? 12 : 10;
            TDVAudioBlock audio;
            audio.sampleRate = twelveBit ? 32000 : 48000;
            audio.twelveBit = twelveBit;
            audio.samples = DVAudioSamplesInFrame(!pal, audio.sampleRate, 1);
            std::vector<int16_t> pairs[2];
            for (auto& p : pairs) {
                p.resize(size_t(audio.samples) * 2);
                for (size_t i = 0; i < p.size(); ++i) p[i] = int16_t(100 + i % 300);
            }
            audio.pair[0] = pairs[0].data();
            audio.pair[1] = pairs[1].data();
            ASSERT_TRUE(WriteDVAudio(frame.data(), n, audio));
            const std::vector<std::pair<int, uint32_t>> errors = {
                {0, 0}, {0, 1}, {0, 53}, {1, 54}, {1, audio.samples - 1}, {twelveBit ? 3 : 1, 777}};
            for (const auto& [channel, sample] : errors) ASSERT_TRUE(ClipAudioError(frame, twelveBit, channel, sample));
            TDVAudioSamples back;
            ASSERT_TRUE(ReadDVAudio(frame.data(), n, back));
            for (int channel = 0; channel < (twelveBit ? 4 : 2); ++channel)
                for (uint32_t i = 0; i < audio.samples; ++i) {
                    const bool hit = std::count(errors.begin(), errors.end(), std::make_pair(channel, i)) > 0;
                    const int16_t expected = hit ? 0 : pairs[channel / 2][2 * i + channel % 2];
                    ASSERT_EQ(back.pair[channel / 2][2 * i + channel % 2], expected)
                        << "channel " << channel << " sample " << i;
                }
            // 12-bit: the frame writer declares both pairs, so every code counts.
            TDVFrameDamage d;
            ASSERT_TRUE(AnalyseDVFrameDamage(frame.data(), frame.size(), d));
            EXPECT_EQ(d.audioErrors, errors.size());
        }
}

TEST(DVDamage, OtherSizesAndHostileBytes)
{
    std::vector<uint8_t> bytes(DV_FRAME_SIZE_625);
    TDVFrameDamage d;
    d.audioErrors = 99;
    EXPECT_FALSE(AnalyseDVFrameDamage(bytes.data(), 143999, d));
    EXPECT_FALSE(AnalyseDVFrameDamage(nullptr, DV_FRAME_SIZE_625, d));
    EXPECT_EQ(d.audioErrors, 99u) << "a refused frame leaves the result alone";

    // Random bytes: every video block is counted once, whatever its status, and any sound pack
    // found is read within the frame.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        for (auto& b : bytes) b = uint8_t(random());
        for (const size_t size : {size_t(DV_FRAME_SIZE_625), size_t(DV_FRAME_SIZE_525)}) {
            ASSERT_TRUE(AnalyseDVFrameDamage(bytes.data(), size, d));
            uint32_t blocks = 0;
            for (uint32_t v : d.sta) blocks += v;
            EXPECT_EQ(blocks, uint32_t(d.sequences) * 135);
            EXPECT_LE(d.audioErrors, uint32_t(d.sequences) * 9 * 48);
        }
    }

    // A sound pack that claims more samples than its blocks hold is not read.
    std::vector<uint8_t> frame = EncodedFrame(true);
    ASSERT_FALSE(frame.empty());
    ClipSpec clipSpec;
    StampClipFrame(frame, clipSpec, 0);
    for (int k = 0; k < 9; ++k) {
        uint8_t* block = frame.data() + DVAudioBlockOffset(k);
        if (block[3] == DV_PACK_AAUX_SOURCE) block[7] = uint8_t((block[7] & 0xC0) | (3 << 3)); // rate code 3
    }
    ASSERT_TRUE(AnalyseDVFrameDamage(frame.data(), frame.size(), d));
    EXPECT_FALSE(d.audioChecked);
    EXPECT_EQ(d.audioErrors, 0u);
}

TEST(DVDamage, DropFrameFlag)
{
    for (const bool df : {false, true}) {
        ClipSpec clipSpec;
        clipSpec.pal = false;
        clipSpec.dropFrameTimecode = df;
        std::vector<uint8_t> frame(DV_FRAME_SIZE_525, 0);
        StampClipFrame(frame, clipSpec, 0);
        bool flag = !df;
        ASSERT_TRUE(DecodeTimecodeDropFrame(frame.data(), 10, flag));
        EXPECT_EQ(flag, df);
    }
    std::vector<uint8_t> none(DV_FRAME_SIZE_525, 0);
    bool flag = true;
    EXPECT_FALSE(DecodeTimecodeDropFrame(none.data(), 10, flag));
    EXPECT_TRUE(flag);
}
