/*
 * Checks how the display settings become the two text lines shown for a frame, and how those
 * settings are stored. The line tests hand a settings object to BuildDisplayLines and compare
 * exact texts; TDisplayLineBuilder reads the stored settings itself, so its test compares it with
 * BuildDisplayLines fed from DisplaySettings(). The stored settings are shared by the whole
 * process: the setters change them for whichever test comes next, which is why the fixture
 * restores the defaults after each one. The last test reads them from a second thread while the
 * first keeps replacing them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "analysis/displaysettings.h"
#include "../text/qstringprint.h"

using namespace kalvio;

namespace {

// Milliseconds are fixed at 0. A date that cannot be encoded is recorded as a non-fatal failure,
// so the calling test goes on with whatever v then holds.
TDateTime At(int y, int mo, int d, int h, int mi, int s)
{
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, 0, v));
    return v;
}

class DisplaySettingsTest : public ::testing::Test {
protected:
    // SettersKeepTheOtherFields reads the defaults without setting them first, so a test that left
    // its own values behind would break it.
    void TearDown() override { SetDisplaySettings(TDisplaySettings{}); }
};

TEST_F(DisplaySettingsTest, LinesFromTemplates)
{
    const TDateTime when = At(2024, 7, 8, 19, 55, 58);
    const TDVTimecode tc{1, 2, 3, 4};
    const struct {
        const char* template1;
        const char* template2;
        bool dateValid, timecodeValid;
        // Counted in days, as TDateTime is: 1.5 / 24 is ninety minutes and takes 19:55:58 to
        // 21:25:58, while 5.0 / 24 passes midnight and changes the day as well.
        double shift;
        const char* line1;
        const char* line2;
    } cases[] = {
        {"%D1", "%D2", true, true, 0, "08/07/2024", "19:55:58"},
        // Every occurrence, in any letter case.
        {"%d1 %D1 / %t", "x%D2%d2%T", true, true, 0, "08/07/2024 08/07/2024 / 1:02:03:04",
         "x19:55:5819:55:581:02:03:04"},
        {"Vidéo du %D1", "", true, true, 0, "Vidéo du 08/07/2024", ""},
        // Invalid parts print nothing.
        {"%D1|%T", "%D2|%T", false, true, 0, "|1:02:03:04", "|1:02:03:04"},
        {"%D1|%T", "%T", true, false, 0, "08/07/2024|", ""},
        // The shift moves both pictures, across midnight too.
        {"%D1", "%D2", true, true, 1.5 / 24, "08/07/2024", "21:25:58"},
        {"%D1", "%D2", true, true, 5.0 / 24, "09/07/2024", "00:55:58"},
        {"%D1", "%D2", true, true, -1, "07/07/2024", "19:55:58"},
        // %D12 is %D1 followed by 2.
        {"%D12", "%%T%", true, true, 0, "08/07/20242", "%1:02:03:04%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.template1) + " / " + c.template2);
        TDisplaySettings s;
        // The templates hold accented text, so both the input and the expected lines are decoded
        // as UTF-8 explicitly.
        s.lineTemplate1 = QString::fromUtf8(c.template1);
        s.lineTemplate2 = QString::fromUtf8(c.template2);
        s.timeShift = c.shift;
        QString l1, l2;
        BuildDisplayLines(s, c.dateValid, when, c.timecodeValid, tc, l1, l2);
        EXPECT_EQ(l1, QString::fromUtf8(c.line1));
        EXPECT_EQ(l2, QString::fromUtf8(c.line2));
    }
}

TEST_F(DisplaySettingsTest, DatePicturesAndTimecodeText)
{
    TDisplaySettings s;
    s.dateFormat1 = "yyyy-mm-dd";
    // Minutes are written nn, since mm is the month in the picture above. The quoted h is literal
    // text, so 23:05 comes out as 23h05.
    s.dateFormat2 = "hh'h'nn";
    s.lineTemplate1 = "%D1";
    s.lineTemplate2 = "%D2 %T";
    QString l1, l2;
    BuildDisplayLines(s, true, At(1999, 12, 31, 23, 5, 0), true, TDVTimecode{12, 0, 9, 24}, l1, l2);
    EXPECT_EQ(l1, "1999-12-31");
    EXPECT_EQ(l2, "23h05 12:00:09:24");
    // A picture the formatter refuses (an unclosed quote) prints nothing.
    s.dateFormat1 = "dd 'mois";
    BuildDisplayLines(s, true, At(1999, 12, 31, 23, 5, 0), true, TDVTimecode{}, l1, l2);
    EXPECT_EQ(l1, "");
}

// Frame after frame the builder gives what BuildDisplayLines gives from the settings of that
// moment: dates that stand still or jump, timecodes that come and go, settings changed between
// two frames, and a date picture whose text holds "%T" (replaced as the plain function does).
TEST_F(DisplaySettingsTest, LineBuilderFollowsTheFramesAndTheSettings)
{
    struct TFrame {
        bool dateValid;
        TDateTime date;
        bool timecodeValid;
        TDVTimecode timecode;
    };
    std::vector<TFrame> frames;
    const TDateTime start = At(2024, 12, 31, 23, 59, 58);
    for (int i = 0; i < 120; ++i) {
        // The integer division holds each date for 25 frames, then moves it on by one second.
        // Frame 50 is two seconds after the start and so falls exactly on midnight of 1 January
        // 2025, before any shift.
        const TDateTime date = start + (i / 25) / 86400.0 + (i >= 90 ? 3.0 : 0.0); // a jump of 3 days
        const bool dated = i < 40 || i >= 50;                                      // 10 undated frames
        // Frames 5, 22, 39, 56, 73, 90 and 107 have no timecode; at frame 90 the loss coincides
        // with the date jump.
        const bool coded = i % 17 != 5;                                            // a lost timecode now and then
        frames.push_back({dated, date, coded, TDVTimecode{0, 0, uint8_t(i / 25), uint8_t(i % 25)}});
    }
    // Applied in order at frames 0, 20, 40, 60, 80 and 100. From frame 80 the first template is
    // only %D1, yet the line still follows the timecode, because the date picture set at frame 60
    // brings in its own %T.
    const std::vector<std::function<void()>> changes = {
        [] {},
        [] { SetDisplayLineTemplates("%D1 %T", "%D2"); },
        [] { SetDisplayTimeShift(2.0 / 86400); },
        [] { SetDisplayDateFormats("'%T' hh:nn:ss", "dd/mm"); },
        [] { SetDisplayLineTemplates("%D1", "x"); },
        [] { SetDisplaySettings(TDisplaySettings{}); },
    };
    // One builder serves the whole sequence. A new one for each frame would never show a text
    // wrongly kept from an earlier frame or earlier settings.
    TDisplayLineBuilder builder;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i % 20 == 0) changes[(i / 20) % changes.size()]();
        const TFrame& f = frames[i];
        QString expected1, expected2, line1, line2;
        BuildDisplayLines(DisplaySettings(), f.dateValid, f.date, f.timecodeValid, f.timecode, expected1, expected2);
        builder.Build(f.dateValid, f.date, f.timecodeValid, f.timecode, line1, line2);
        SCOPED_TRACE(i);
        EXPECT_EQ(line1, expected1);
        EXPECT_EQ(line2, expected2);
    }
}

TEST_F(DisplaySettingsTest, SettersKeepTheOtherFields)
{
    const TDisplaySettings defaults = DisplaySettings();
    EXPECT_EQ(defaults.dateFormat1, "ddddd");
    EXPECT_EQ(defaults.dateFormat2, "tt");
    EXPECT_EQ(defaults.timeShift, 0);

    SetDisplayLineTemplates("a %T", "b");
    // 0.25 is exact in binary, so the plain equality checks on the shift below are reliable.
    SetDisplayTimeShift(0.25);
    SetDisplayDateFormats("d", "t");
    TDisplaySettings s = DisplaySettings();
    EXPECT_EQ(s.lineTemplate1, "a %T");
    EXPECT_EQ(s.lineTemplate2, "b");
    EXPECT_EQ(s.timeShift, 0.25);
    EXPECT_EQ(s.dateFormat1, "d");
    EXPECT_EQ(s.dateFormat2, "t");

    ResetDisplayDateFormats();
    s = DisplaySettings();
    EXPECT_EQ(s.dateFormat1, "ddddd");
    EXPECT_EQ(s.dateFormat2, "tt");
    EXPECT_EQ(s.lineTemplate1, "a %T");
    EXPECT_EQ(s.timeShift, 0.25);
}

TEST_F(DisplaySettingsTest, ReadersSeeWholeSettingsWhileTheyChange)
{
    // Each write sets all fields from one number; a reader must never see two numbers mixed.
    auto settingsOf = [](int i) {
        TDisplaySettings s;
        // All four texts are the decimal form of the number that also becomes the shift, so a
        // reader can check the fields against each other without knowing which write it caught.
        s.dateFormat1 = s.dateFormat2 = s.lineTemplate1 = s.lineTemplate2 = QString::number(i);
        s.timeShift = i;
        return s;
    };
    // Must come before the reader starts: the default date pictures differ from each other and
    // would be counted as a mixed reading.
    SetDisplaySettings(settingsOf(0));
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done) {
            // One local object is used for all the comparisons, so a mismatch comes from a single
            // call and not from two calls with a write between them.
            const TDisplaySettings s = DisplaySettings();
            const QString n = s.dateFormat1;
            if (s.dateFormat2 != n || s.lineTemplate1 != n || s.lineTemplate2 != n || s.timeShift != n.toDouble())
                ++torn;
        }
    });
    for (int i = 1; i <= 2000; ++i) SetDisplaySettings(settingsOf(i));
    // The reader loops until this flag is set, so joining first would wait forever. After the join
    // the count is final.
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

} // namespace
