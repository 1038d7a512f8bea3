/*
 * Checks the functions that turn durations, frame numbers and audio format tags into display text.
 * Each test is a table of inputs and exact results for one function, chosen around the points
 * where the layout changes, where a remainder is cut or rounded, and where the frame rate is
 * unusable. The functions share no state, so the tests can run in any order.
 */
#include "text/displayformats.h"

#include "qstringprint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kalvio {
namespace {

constexpr int64_t kSecond = 10000000; // 100-ns units
// Frame periods in the same units: 10000000 / 400000 is 25 frames a second, and 10000000 / 333667
// is about 29.97.
constexpr int64_t kPal = 400000;
constexpr int64_t kNtsc = 333667;

TEST(FrameDurationText, Cases)
{
    struct Case {
        int64_t period, duration;
        const char16_t* expected;
    };
    // Leading units that are zero are left out, and the units after the first shown are padded to
    // two digits. For 25000000 that is 2 s with 5000000 left, and 5000000 / 400000 = 12.5 gives
    // 12fr.
    const Case cases[] = {
        {kPal, 54000000000LL, u"1h 30mn 00s 00fr"}, // 90-minute PAL file
        {kPal, 3723 * kSecond + 4 * kPal, u"1h 02mn 03s 04fr"},
        {kPal, 123 * kSecond + 4 * kPal, u"2mn 03s 04fr"},
        {kPal, 25000000, u"2s 12fr"},
        {kPal, 4000000, u"10fr"},
        {kPal, 0, u"0fr"},
        {kPal, kSecond - 1, u"24fr"},                     // frames truncate
        {kNtsc, 61 * kSecond + 5000000, u"1mn 01s 14fr"}, // 14.98 frames -> 14
        {kPal, 100 * 3600 * kSecond, u"100h 00mn 00s 00fr"},
        {0, 2 * kSecond + 5000000, u"2s 00fr"}, // unknown period: no frames
        {0, 4000000, u"0fr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "period " << c.period << " duration " << c.duration);
        EXPECT_EQ(FrameDurationText(c.period, c.duration), QString::fromUtf16(c.expected));
    }
}

TEST(MsDurationText, Cases)
{
    struct Case {
        int64_t duration;
        const char16_t* expected;
    };
    // Under one second the text is a bare count of thousandths; from one second on, the
    // milliseconds follow in three digits. 615000000 is 61.5 s, hence 1mn 01s 500ms.
    const Case cases[] = {
        {2500000, u"250millièmes"},
        {450000, u"45millièmes"},
        {0, u"0millièmes"},
        {615000000, u"1mn 01s 500ms"},
        {3723 * kSecond + 400000, u"1h 02mn 03s 040ms"},
        {kSecond + 9999, u"1s 000ms"}, // below a millisecond is dropped
        {59 * kSecond + 9990000, u"59s 999ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "duration " << c.duration);
        EXPECT_EQ(MsDurationText(c.duration), QString::fromUtf16(c.expected));
    }
}

TEST(FrameCountDurationText, Cases)
{
    struct Case {
        int32_t count;
        double fps;
        const char* expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {1500, 25, "01:00:00"}, // one minute: minutes, seconds, frames
        {25, 25, "01:00"},
        {90000, 25, "1:00:00:00"},
        {3723 * 25 + 4, 25, "1:02:03:04"},
        {123 * 25 + 4, 25, "02:03:04"},
        {0, 25, "00:00"},
        {24, 25, "00:24"},
        {10, 0, "??"},
        {30, 29.97, "01:00"}, // rest 0.03 rounds to 0
        {59, 29.97, "01:29"}, // rest 29.03
        // Leftover frames round halves to even.
        {13, 12.5, "01:00"}, // rest 0.5
        {14, 12.5, "01:02"}, // rest 1.5
        {15, 12.5, "01:02"}, // rest 2.5
        // Rates that leave no integer number of seconds.
        {25, nan, "??"},
        {25, 1e-300, "??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " frames at " << c.fps);
        EXPECT_EQ(FrameCountDurationText(c.count, c.fps), QString::fromLatin1(c.expected));
    }
}

TEST(SubRipTime, Cases)
{
    struct Case {
        uint32_t frame;
        double fps;
        const char* expected;
    };
    const Case cases[] = {
        {25, 25, "00:00:01,000"},
        {1, 29.97, "00:00:00,033"},
        {0, 25, "00:00:00,000"},
        {3723 * 25 + 1, 25, "01:02:03,040"},
        {30, 29.97, "00:00:01,001"},
        // Milliseconds round halves to even.
        {1, 16, "00:00:00,062"}, // 62.5
        {3, 16, "00:00:00,188"}, // 187.5
        // The highest frame number must not wrap while scaled to milliseconds.
        {4294967295u, 25, "47721:51:31,800"},
        {25, 0, "00:00:00,000"}, // no rate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << " at " << c.fps);
        EXPECT_EQ(SubRipTime(c.frame, c.fps), QString::fromLatin1(c.expected));
    }
}

TEST(AudioFormatName, KnownAndUnknownTags)
{
    struct Case {
        uint16_t tag;
        const char* expected;
    };
    // Two tags, 98 and 117, share one name. Tags without a name, up to the highest 16-bit value,
    // give "Inconnu" and not an empty text.
    const Case cases[] = {
        {1, "PCM"},         {2, "ADPCM"},     {85, "MP3"},    {80, "MPEG"},   {98, "VOXWARE"},  {117, "VOXWARE"},
        {4352, "LH_CODEC"}, {5120, "NORRIS"}, {0, "Inconnu"}, {4, "Inconnu"}, {255, "Inconnu"}, {65535, "Inconnu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag);
        EXPECT_EQ(AudioFormatName(c.tag), QString::fromLatin1(c.expected));
    }
}

} // namespace
} // namespace kalvio
