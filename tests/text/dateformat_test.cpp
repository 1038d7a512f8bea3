/*
 * Feeds tables of date pictures to FormatDateTime and compares the French text that comes out. At
 * builds the instants from plain numbers through TryEncodeDateTime, and Check formats one row and
 * compares it, so four of the tests are a table and a loop. The last test bypasses Check, because
 * its rows must make the call return false and leave the output as it was.
 */
#include "text/dateformat.h"

#include "qstringprint.h"

#include <gtest/gtest.h>

#include <limits>

namespace kalvio {
namespace {

// Uses EXPECT_TRUE because gtest's fatal assertions need a function that returns void. A refused
// date is reported as a failure, and the test goes on with whatever v then holds.
TDateTime At(int y, int m, int d, int h, int n, int s, int z = 0)
{
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDateTime(y, m, d, h, n, s, z, v));
    return v;
}

struct Case {
    const char16_t* pattern;
    TDateTime value;
    const char16_t* expected;
};

void Check(const Case& c)
{
    const QString pattern = QString::fromUtf16(c.pattern);
    SCOPED_TRACE(testing::Message() << "pattern [" << pattern.toStdString() << "]");
    // Filled beforehand so that a call that returns true without writing its output fails the
    // comparison below.
    QString out = QStringLiteral("untouched");
    // A fatal failure leaves only this Check; the caller's loop still runs the remaining rows.
    ASSERT_TRUE(FormatDateTime(pattern, c.value, out));
    EXPECT_EQ(out, QString::fromUtf16(c.expected));
}

TEST(FormatDateTime, DisplayPatterns)
{
    // Month 7 and minute 55 differ, so a row shows which of them mm printed: in "dd/mm/yyyy
    // hh:mm:ss" the first gives 07 and the second 55.
    const TDateTime v = At(2024, 7, 8, 19, 55, 58);
    const Case cases[] = {
        {u"ddddd tt", v, u"08/07/2024 19:55:58"},
        {u"dddddd 'à' hh:mm:ss", v, u"lundi 8 juillet 2024 à 19:55:58"},
        {u"dddddd \"à\" tt", v, u"lundi 8 juillet 2024 à 19:55:58"},
        {u"yyyymmddhhnnss", v, u"20240708195558"},
        {u"d mmm yyyy", v, u"8 juil. 2024"},
        {u"dd/mm/yyyy hh:mm:ss", v, u"08/07/2024 19:55:58"},
        {u"hh:nn", v, u"19:55"},
        {u"dd.mm.yyyy_hh.nn.ss", v, u"08.07.2024_19.55.58"},
        {u"ddddd t", v, u"08/07/2024 19:55"},
        {u"dddddd", v, u"lundi 8 juillet 2024"},
        {u"c", v, u"08/07/2024 19:55:58"},
    };
    for (const Case& c : cases) Check(c);
}

TEST(FormatDateTime, Tokens)
{
    // Day to millisecond run 2, 1, 3, 4, 5, 6: all different, so swapped fields show, and all one
    // digit, so padding shows too.
    const TDateTime v = At(2005, 1, 2, 3, 4, 5, 6); // a Sunday
    const Case cases[] = {
        {u"d dd ddd dddd", v, u"2 02 dim. dimanche"},
        {u"DD/MM/YY", v, u"02/01/05"}, // letters in any case
        {u"m mm mmm mmmm", v, u"1 01 janv. janvier"},
        {u"y yy yyy yyyy", v, u"05 05 2005 2005"},
        {u"h:n:s", v, u"3:4:5"},
        {u"hh:nn:ss", v, u"03:04:05"},
        {u"z zz zzz", v, u"6 06 006"},
        {u"t|tt", v, u"03:04|03:04:05"},
        {u"c", v, u"02/01/2005 03:04:05"},
        {u"c", At(2005, 1, 2, 0, 0, 0), u"02/01/2005"}, // no time at midnight
        {u"", v, u"02/01/2005 03:04:05"},               // empty picture prints like c
        {u"yyyy-mm-dd", At(1, 3, 4, 0, 0, 0), u"0001-03-04"},
        {u"dd/mm/yyyy hh:nn", -1.25, u"29/12/1899 06:00"}, // before the epoch
        {u"mmmm", At(2024, 8, 1, 0, 0, 0), u"août"},
        {u"[x] #", v, u"[x] #"}, // other characters are copied
    };
    for (const Case& c : cases) Check(c);
}

TEST(FormatDateTime, MinutesAfterAnHour)
{
    const TDateTime v = At(2005, 1, 2, 3, 4, 5);
    const Case cases[] = {
        {u"h:m", v, u"3:4"},
        {u"hh:mm", v, u"03:04"},
        {u"hh mm", v, u"03 04"},
        {u"hh 'x' mm", v, u"03 x 04"},       // quoted text is no letter token
        {u"mm hh", v, u"01 03"},             // before the hour: month
        {u"hh:mm:ss mm", v, u"03:04:05 01"}, // after the seconds: month again
        {u"hh mmm", v, u"03 janv."},         // names stay months
        {u"yyyy mm dd hh mm", v, u"2005 01 02 03 04"},
    };
    for (const Case& c : cases) Check(c);
}

TEST(FormatDateTime, TwelveHourClock)
{
    // On the twelve-hour clock 19 becomes 7 and 3 stays 3. Midnight's hour 0 and noon's hour 12
    // both print as 12, and only the marker tells them apart.
    const TDateTime evening = At(2024, 7, 8, 19, 55, 58);
    const TDateTime morning = At(2024, 7, 8, 3, 4, 5);
    const TDateTime midnight = At(2024, 7, 8, 0, 30, 0);
    const TDateTime noon = At(2024, 7, 8, 12, 30, 0);
    // The marker stands after the hour it changes, so the hour's text depends on what follows in
    // the picture. With a slash the marker keeps the picture's letter case (am/pm gives pm, Am/Pm
    // gives Am), while ampm gives capitals either way.
    const Case cases[] = {
        {u"hh:nn am/pm", evening, u"07:55 pm"},
        {u"hh:nn AM/PM", evening, u"07:55 PM"},
        {u"hh:nn Am/Pm", morning, u"03:04 Am"},
        {u"h:nn a/p", evening, u"7:55 p"},
        {u"h:nn A/P", morning, u"3:04 A"},
        {u"hh:nn ampm", evening, u"07:55 PM"},
        {u"hh:nn AMPM", morning, u"03:04 AM"},
        {u"h:nn am/pm", midnight, u"12:30 am"},
        {u"h:nn am/pm", noon, u"12:30 pm"},
        {u"hh:nn 'am' am/pm", evening, u"07:55 am pm"}, // quoted marker is only text
        {u"hh:nn a", evening, u"19:55 a"},              // a lone a is no marker
    };
    for (const Case& c : cases) Check(c);
}

TEST(FormatDateTime, FailuresLeaveTheOutputAlone)
{
    const TDateTime v = At(2024, 7, 8, 19, 55, 58);
    struct Failure {
        const char16_t* pattern;
        TDateTime value;
    };
    // The numeric limits are tight: 2958465 is 9999-12-31 and -693593 is 0001-01-01, so these rows
    // lie one day outside on each side.
    const Failure failures[] = {
        {u"dd 'à hh", v}, // unterminated quote
        {u"\"abc", v},
        {u"dd/mm/yyyy", 2958466.0}, // year 10000
        {u"dd/mm/yyyy", -693594.0}, // year 0
        {u"dd/mm/yyyy", std::numeric_limits<double>::quiet_NaN()},
        {u"dd/mm/yyyy", std::numeric_limits<double>::infinity()},
    };
    for (const Failure& f : failures) {
        const QString pattern = QString::fromUtf16(f.pattern);
        SCOPED_TRACE(testing::Message() << "pattern [" << pattern.toStdString() << "] " << f.value);
        QString out = QStringLiteral("untouched");
        EXPECT_FALSE(FormatDateTime(pattern, f.value, out));
        EXPECT_EQ(out, QStringLiteral("untouched"));
        // The same failure seen through the wrapper, which returns the caller's fallback text
        // instead of a flag.
        EXPECT_EQ(FormatDateTimeOr(pattern, f.value, QStringLiteral("N/A")), QStringLiteral("N/A"));
    }
    EXPECT_EQ(FormatDateTimeOr(QStringLiteral("hh:nn"), v, QStringLiteral("N/A")), QStringLiteral("19:55"));
}

} // namespace
} // namespace kalvio
