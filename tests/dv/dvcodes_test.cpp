/*
 * Checks how date, time, timecode, sound format, aspect and TV system are read from the packs of a
 * DV frame, and how date, time and aspect are stamped into it. Most tests start from a blank frame
 * in memory, put five-byte packs at chosen subcode, VAUX or AAUX places and run a decoder or
 * stamper over the bytes. A decoder that finds nothing returns false and leaves its output as it
 * was. The last tests compare the quick look at the first sequence with the full decoding, and
 * decode frames of a real recording.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "dv/dvcodes.h"
#include "dv/dvframemeta.h"

using namespace kalvio;

namespace {

// A 625/50 frame whose packs are all empty; byte 12 has its low bits clear.
struct Frame {
    // A pack that begins with 0xFF carries no information, so a new frame holds nothing to find
    // until a test puts something in.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(DV_FRAME_SIZE_625, 0xFF);
    int n = 12;
    Frame(int sequences = 12) : bytes(size_t(sequences) * DV_SEQUENCE_SIZE, 0xFF), n(sequences)
    {
        // The top bit of byte 3 tells the system: set for the twelve sequences of 625/50, clear
        // for the ten of 525/60.
        bytes[3] = sequences == 12 ? 0xBF : 0x3F;
        bytes[12] = 0xF8;
    }
    uint8_t* seq(int s) { return bytes.data() + s * DV_SEQUENCE_SIZE; }
    // Copies without any bounds check; callers pass the five bytes of one pack, the first being
    // its ID.
    void pack(uint8_t* at, std::initializer_list<uint8_t> b) { std::copy(b.begin(), b.end(), at); }
    void subcode(int s, int block, int k, std::initializer_list<uint8_t> b)
    {
        pack(seq(s) + DVSubcodePackOffset(block, k), b);
    }
    void vaux(int s, int block, int k, std::initializer_list<uint8_t> b)
    {
        pack(seq(s) + DVVauxPackOffset(block, k), b);
    }
    // The pack follows the three ID bytes of the audio block.
    void aaux(int s, int k, std::initializer_list<uint8_t> b) { pack(seq(s) + DVAudioBlockOffset(k) + 3, b); }
    const uint8_t* data() const { return bytes.data(); }
};

TEST(DVPacks, SearchVisitsEverySequenceAndTheFirstWins)
{
    Frame f;
    // Pack 0x62 holds day, month and year, pack 0x63 seconds, minutes and hours, both in BCD from
    // the third byte on. The bytes 58 55 19 therefore read 19:55:58.
    f.subcode(3, 2, 4, {0x62, 0xFF, 0x08, 0x07, 0x24});
    f.subcode(3, 1, 1, {0x63, 0xFF, 0x58, 0x55, 0x19});
    TDVRecDateTime dt;
    ASSERT_TRUE(DecodeRecDateTime(f.data(), f.n, dt));
    EXPECT_EQ(dt.year, 2024);
    EXPECT_EQ(dt.month, 7);
    EXPECT_EQ(dt.day, 8);
    EXPECT_EQ(dt.hour, 19);
    EXPECT_EQ(dt.minute, 55);
    EXPECT_EQ(dt.second, 58);

    // The hours differ, 4 here and 5 in the VAUX of sequence 0, so the decoded hour tells which
    // pack was taken.
    f.subcode(1, 1, 0, {0x13, 0x11, 0x22, 0x33, 0x04});
    f.vaux(0, 5, 14, {0x13, 0x01, 0x02, 0x03, 0x05});
    TDVTimecode tc;
    ASSERT_TRUE(DecodeTimecode(f.data(), f.n, tc));
    EXPECT_EQ(tc.hours, 5); // sequence 0 (its VAUX) comes before sequence 1
    EXPECT_EQ(tc.frames, 1);
    // Subcode before VAUX within a sequence.
    f.subcode(0, 2, 5, {0x13, 0x24, 0x59, 0x59, 0x23});
    ASSERT_TRUE(DecodeTimecode(f.data(), f.n, tc));
    EXPECT_EQ(tc.hours, 23);
    EXPECT_EQ(tc.minutes, 59);
    EXPECT_EQ(tc.seconds, 59);
    EXPECT_EQ(tc.frames, 24);
}

TEST(DVPacks, BcdMasksIgnoreFlagBits)
{
    Frame f;
    // The upper bits are flags and must be masked off: 0xC0 | 0x17 is 0xD7, and its low six bits
    // give 17 frames again.
    f.subcode(0, 1, 0, {0x13, 0xC0 | 0x17, 0x80 | 0x42, 0x80 | 0x31, 0xC0 | 0x12});
    TDVTimecode tc;
    ASSERT_TRUE(DecodeTimecode(f.data(), f.n, tc));
    EXPECT_EQ(tc.frames, 17);
    EXPECT_EQ(tc.seconds, 42);
    EXPECT_EQ(tc.minutes, 31);
    EXPECT_EQ(tc.hours, 12);
}

TEST(DVPacks, TwoDigitYears)
{
    // The century turns between 94 and 95: 0x94 is 2094, 0x95 is 1995.
    const struct {
        uint8_t bcd;
        int year;
    } cases[] = {
        {0x00, 2000}, {0x24, 2024}, {0x25, 2025}, {0x26, 2026}, {0x94, 2094}, {0x95, 1995}, {0x99, 1999},
    };
    for (const auto& c : cases) {
        Frame f;
        f.vaux(0, 3, 2, {0x62, 0xFF, 0x01, 0x01, c.bcd});
        // The date needs a time pack beside it, as the decoder delivers both or neither.
        f.vaux(0, 3, 3, {0x63, 0xFF, 0x00, 0x00, 0x00});
        TDVRecDateTime dt;
        ASSERT_TRUE(DecodeRecDateTime(f.data(), f.n, dt));
        EXPECT_EQ(dt.year, c.year) << std::hex << int(c.bcd);
    }
}

TEST(DVPacks, DateFallbackPlaces)
{
    // Time pack present, no date pack, fallback bytes all zero: found, and an impossible date.
    Frame f;
    f.subcode(0, 1, 0, {0x63, 0xFF, 0x10, 0x20, 0x08});
    // The fallback places are two packs of five bytes, the date at 458 and the time at 463. Zeros
    // there give the year 2000 with month 0 and day 0, and the time 08:20:10 found in the subcode
    // is not used.
    std::memset(f.seq(0) + 458, 0, 10);
    TDVRecDateTime dt;
    ASSERT_TRUE(DecodeRecDateTime(f.data(), f.n, dt));
    EXPECT_EQ(dt.year, 2000);
    EXPECT_EQ(dt.month, 0);
    EXPECT_EQ(dt.day, 0);
    EXPECT_EQ(dt.hour, 0);
    EXPECT_EQ(dt.minute, 0);
    EXPECT_EQ(dt.second, 0);
    // A marker value: the failed conversion must leave it alone.
    TDateTime value = 42;
    EXPECT_FALSE(RecDateTimeToDateTime(dt, value));
    EXPECT_EQ(value, 42);

    // The fallback takes both packs from its places, even the time pack the search found.
    Frame g;
    g.subcode(0, 1, 0, {0x63, 0xFF, 0x10, 0x20, 0x08});
    g.pack(g.seq(0) + 458, {0x00, 0xFF, 0x15, 0x03, 0x05});
    g.pack(g.seq(0) + 463, {0x63, 0xFF, 0x30, 0x45, 0x21});
    ASSERT_TRUE(DecodeRecDateTime(g.data(), g.n, dt));
    EXPECT_EQ(dt.hour, 21);
    EXPECT_EQ(dt.day, 15);
    EXPECT_EQ(dt.month, 3);
    EXPECT_EQ(dt.year, 2005);

    // Fallback refused when its bytes are not those packs: not found, output untouched.
    Frame h;
    // Bytes 458 to 467 still hold 0xFF here, so the fallback has nothing acceptable and the lone
    // time pack is not enough.
    h.subcode(0, 1, 0, {0x63, 0xFF, 0x10, 0x20, 0x08});
    TDVRecDateTime kept;
    kept.year = 1234;
    EXPECT_FALSE(DecodeRecDateTime(h.data(), h.n, kept));
    EXPECT_EQ(kept.year, 1234);
}

TEST(DVPacks, AudioFormat)
{
    // In the last byte, bits 3 to 5 choose the rate and bits 0 to 2 the sample size: 0b00010001
    // has rate code 2, 32000 Hz, and size code 1, 12 bits. A code without a known meaning gives 0
    // in its own field only, and the pack still counts as found.
    const struct {
        uint8_t pc2, pc4;
        uint32_t rate, bits, channels;
    } cases[] = {
        {0x00, 0b00001000, 44100, 16, 2}, {0x00, 0b00001001, 44100, 12, 2}, {0x00, 0b00011000, 0, 16, 2},
        {0x00, 0b00010001, 32000, 12, 2}, {0x00, 0b00000010, 48000, 0, 2},  {0x20, 0x00, 48000, 16, 1},
        {0x10, 0x00, 48000, 16, 4},       {0x30, 0x00, 48000, 16, 2},       {0x01, 0x00, 48000, 16, 0},
    };
    for (const auto& c : cases) {
        Frame f;
        // A pack of another kind comes first; the search must pass over it to reach the 0x50 pack
        // in sequence 1.
        f.aaux(0, 0, {0x51, 0, 0, 0, 0});
        f.aaux(1, 4, {0x50, 0xD8, c.pc2, 0xE0, c.pc4});
        TDVAudioFormat a;
        ASSERT_TRUE(DecodeAudioFormat(f.data(), f.n, a));
        EXPECT_EQ(a.sampleRate, c.rate);
        EXPECT_EQ(a.bitsPerSample, c.bits);
        EXPECT_EQ(a.channels, c.channels) << int(c.pc2);
    }
    Frame none;
    TDVAudioFormat a{1, 2, 3};
    EXPECT_FALSE(DecodeAudioFormat(none.data(), none.n, a));
    EXPECT_EQ(a.sampleRate, 1u);
}

TEST(DVPacks, WideScreenAndSystem)
{
    // Display code 2 is wide whatever byte 12 says. Code 7 is wide only when the low bits of byte
    // 12 are clear: with 0xF8 it is, with 0xF9 it is not.
    const struct {
        uint8_t disp;
        uint8_t byte12;
        bool wide;
    } cases[] = {
        {2, 0xF8, true}, {2, 0xFF, true}, {7, 0xF8, true}, {7, 0xF9, false}, {0, 0xF8, false}, {1, 0xF8, false},
    };
    for (const auto& c : cases) {
        Frame f;
        f.bytes[12] = c.byte12;
        f.vaux(0, 3, 1, {0x61, 0x3F, uint8_t(0xC8 | c.disp), 0xFC, 0xFF});
        // Starts as the opposite of the expected answer, so a decoder that did not write it would
        // fail the test.
        bool wide = !c.wide;
        ASSERT_TRUE(DecodeWideScreen(f.data(), f.n, wide));
        EXPECT_EQ(wide, c.wide) << int(c.disp) << " " << int(c.byte12);
    }
    const struct {
        uint8_t b3;
        bool found, is525;
    } sys[] = {{0xBF, true, false}, {0x3F, true, true}, {0x7F, false, false}};
    for (const auto& s : sys) {
        Frame f;
        f.bytes[3] = s.b3;
        bool is525 = false;
        EXPECT_EQ(DecodeSystem(f.data(), is525), s.found);
        EXPECT_EQ(is525, s.is525);
    }
}

TEST(DVPacks, StampTurnsEmptySubcodeIntoDateTimePairs)
{
    Frame f(10);
    f.subcode(0, 1, 0, {0x13, 0, 0, 0, 0}); // left alone, toggle unchanged
    const TDVRecDateTime dt{2026, 12, 31, 23, 59, 58};
    StampRecDateTime(f.bytes.data(), f.n, dt);
    // The occupied first slot is skipped without using up a turn, so the pairs begin with a date,
    // 0x62, in the second slot.
    const uint8_t expected[] = {0x13, 0x62, 0x63, 0x62, 0x63, 0x62, 0x63, 0x62, 0x63, 0x62, 0x63, 0x62};
    for (int s : {0, 9})
        for (int i = 0; i < 12; ++i) {
            const uint8_t id = f.seq(s)[DVSubcodePackOffset(1 + i / 6, i % 6)];
            // Sequence 0 received eleven packs and ends on a date. Sequence 9 must still begin
            // with a date, which shows that the alternation does not run on from one sequence to
            // the next.
            EXPECT_EQ(id, s == 0 ? expected[i] : (i % 2 ? 0x63 : 0x62)) << s << " " << i;
        }
    // Only the masked bits change: minute 59 keeps bit 7 of PC3; month 12 → bit 4 and 2.
    const uint8_t* time = f.seq(0) + DVSubcodePackOffset(1, 2);
    EXPECT_EQ(time[3], 0x80 | 0x59);
    EXPECT_EQ(time[4], 0xC0 | 0x23);
    EXPECT_EQ(time[1], 0xFF);
    const uint8_t* date = f.seq(0) + DVSubcodePackOffset(1, 1);
    EXPECT_EQ(date[3], 0xE0 | 0x12);
    EXPECT_EQ(date[2], 0xC0 | 0x31);
    EXPECT_EQ(date[4], 0x26);
    // VAUX: only existing date and time packs are written.
    f.vaux(2, 4, 7, {0x62, 0xFF, 0x00, 0x00, 0x00});
    // The second stamping fills the date pack just placed in VAUX, while the empty pack after it
    // stays 0xFF. In the subcode an empty pack would have been turned into a date or time.
    StampRecDateTime(f.bytes.data(), f.n, dt);
    EXPECT_EQ(f.seq(2)[DVVauxPackOffset(4, 7) + 4], 0x26);
    EXPECT_EQ(f.seq(2)[DVVauxPackOffset(4, 8)], 0xFF);

    TDVRecDateTime back;
    ASSERT_TRUE(DecodeRecDateTime(f.data(), f.n, back));
    EXPECT_EQ(back.year, 2026);
    EXPECT_EQ(back.month, 12);
    EXPECT_EQ(back.day, 31);
    EXPECT_EQ(back.hour, 23);
    EXPECT_EQ(back.minute, 59);
    EXPECT_EQ(back.second, 58);
}

TEST(DVPacks, StampedDigitsThatDoNotFitKeepTheTens)
{
    Frame f;
    // All value bytes start at zero, so tens digits that the stamp leaves alone read as 0 below.
    f.vaux(0, 3, 2, {0x62, 0xFF, 0x00, 0x00, 0x00});
    f.vaux(0, 3, 3, {0x63, 0xFF, 0x00, 0x00, 0x00});
    // Values out of range on purpose. Each digit is judged alone: 45 as a day loses its 4, which
    // needs three bits, while 61 minutes fits and is written as it is.
    TDVRecDateTime dt{-5, 13, 45, 45, 61, 99};
    StampRecDateTime(f.bytes.data(), f.n, dt);
    const uint8_t* date = f.seq(0) + DVVauxPackOffset(3, 2);
    const uint8_t* time = f.seq(0) + DVVauxPackOffset(3, 3);
    EXPECT_EQ(date[3], 0x13); // month tens 1 fits
    EXPECT_EQ(date[2], 0x05); // day tens 4 does not fit 2 bits: units only
    EXPECT_EQ(date[4], 0x00); // negative year writes nothing
    EXPECT_EQ(time[4], 0x05); // hour tens 4 does not fit
    EXPECT_EQ(time[3], 0x61);
    EXPECT_EQ(time[2], 0x09); // second tens 9 does not fit 3 bits
}

TEST(DVPacks, StampWideScreenFollowsEachSequenceVariant)
{
    Frame f(10);
    for (int s = 0; s < 10; ++s) {
        f.vaux(s, 3, 1, {0x61, 0x3F, 0xC8, 0xFC, 0xFF});
        // Alternates the two variants that byte 12 can announce, so that one frame tests both.
        f.seq(s)[12] = s % 2 ? 0x01 : 0xF8;
    }
    StampWideScreen(f.bytes.data(), f.n, true);
    // Wide is written as 2 where the low bits of byte 12 are set and as 7 where they are clear,
    // which is how the decoder reads it back. Only the low three bits of 0xC8 change; normal
    // aspect clears them in both variants.
    for (int s = 0; s < 10; ++s) EXPECT_EQ(f.seq(s)[DVVauxPackOffset(3, 1) + 2], 0xC8 | (s % 2 ? 2 : 7)) << s;
    StampWideScreen(f.bytes.data(), f.n, false);
    for (int s = 0; s < 10; ++s) EXPECT_EQ(f.seq(s)[DVVauxPackOffset(3, 1) + 2], 0xC8) << s;
}

TEST(DVFrameMeta, FirstSequenceShortcutAgreesWithTheWholeFrame)
{
    Frame f;
    // Everything the shortcut needs lies in sequence 0, so it can answer without the rest of the
    // frame.
    f.subcode(0, 1, 0, {0x13, 0x01, 0x02, 0x03, 0x04});
    f.vaux(0, 3, 1, {0x61, 0x3F, 0xCA, 0xFC, 0xFF});
    f.aaux(0, 3, {0x50, 0xD8, 0x00, 0xE0, 0x00});
    f.vaux(0, 5, 11, {0x62, 0xFF, 0x08, 0x07, 0x24});
    f.vaux(0, 5, 12, {0x63, 0xFF, 0x58, 0x55, 0x19});
    DVFrameMeta quick;
    ASSERT_TRUE(DecodeFrameMetaFromFirstSequence(f.data(), quick));
    const DVFrameMeta full = DecodeFrameMeta(f.data(), f.n);
    EXPECT_TRUE(full.hasDatecode);
    EXPECT_EQ(quick.datecode, full.datecode);
    EXPECT_EQ(quick.timecode.hours, full.timecode.hours);
    EXPECT_EQ(quick.wide, full.wide);
    EXPECT_EQ(quick.audio.sampleRate, full.audio.sampleRate);

    // The time pack only in a later sequence: the first sequence cannot answer.
    Frame g = f;
    g.vaux(0, 5, 12, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    g.subcode(4, 2, 2, {0x63, 0xFF, 0x00, 0x00, 0x10});
    DVFrameMeta m;
    // False means that the whole frame has to be decoded, which then finds the hour, 10, in
    // sequence 4.
    EXPECT_FALSE(DecodeFrameMetaFromFirstSequence(g.data(), m));
    EXPECT_EQ(DecodeFrameMeta(g.data(), g.n).recDateTime.hour, 10);
}

TEST(DVRealCamcorder, FramesDecodeToTheRecordedValues)
{
    std::ifstream in(KALVIO_FIXTURES_DIR "/real/sony_good_quality.dv", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // Exactly five whole frames; a shorter file would make the loop read past the end of the
    // buffer.
    ASSERT_EQ(bytes.size(), 5u * DV_FRAME_SIZE_525);
    for (int i = 0; i < 5; ++i) {
        const uint8_t* frame = bytes.data() + size_t(i) * DV_FRAME_SIZE_525;
        const DVFrameMeta m = DecodeFrameMeta(frame, DVSequenceCount(DV_FRAME_SIZE_525));
        ASSERT_TRUE(m.hasDatecode) << i;
        EXPECT_EQ(m.recDateTime.year, 2024);
        EXPECT_EQ(m.recDateTime.month, 7);
        EXPECT_EQ(m.recDateTime.day, 8);
        EXPECT_EQ(m.recDateTime.hour, 19);
        EXPECT_EQ(m.recDateTime.minute, 55);
        EXPECT_EQ(m.recDateTime.second, 58);
        ASSERT_TRUE(m.hasSystem && m.hasWide && m.hasAudio && m.hasTimecode);
        EXPECT_TRUE(m.is525);
        EXPECT_FALSE(m.wide);
        EXPECT_EQ(m.audio.sampleRate, 32000u);
        EXPECT_EQ(m.audio.bitsPerSample, 12u);
        // The timecode counts on with each frame, so it is compared for the first frame only; the
        // recording time stays within one second over all five.
        if (i == 0) {
            EXPECT_EQ(m.timecode.hours, 0);
            EXPECT_EQ(m.timecode.minutes, 0);
            EXPECT_EQ(m.timecode.seconds, 2);
            EXPECT_EQ(m.timecode.frames, 17);
        }
    }
}

} // namespace
