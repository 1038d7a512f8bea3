/*
 * Checks the conversion between calendar fields and TDateTime, a double whose whole part counts
 * days from 1899-12-30 and whose fraction is the time of day. TryEncodeDate, TryEncodeTime and
 * TryEncodeDateTime go one way and DecodeDateTime goes back, so several tests encode, decode and
 * compare. Failing calls must return false and leave their output alone, which the tests see by
 * filling it with a marker value first.
 */
#include "text/datetime.h"

#include <gtest/gtest.h>

#include <limits>

namespace kalvio {
namespace {

TEST(DateTime, KnownDayNumbers)
{
    struct Case {
        int y, m, d;
        double expected;
    };
    const Case cases[] = {
        {1899, 12, 30, 0},   {1899, 12, 31, 1},   {1900, 1, 1, 2},    {1899, 12, 29, -1},
        {2000, 1, 1, 36526}, {2024, 7, 8, 45481}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        // A value no row expects, so a call that succeeds without storing a result is caught.
        TDateTime v = -12345;
        ASSERT_TRUE(TryEncodeDate(c.y, c.m, c.d, v));
        // Exact comparison is fine here, as a double holds whole numbers of this size without
        // rounding.
        EXPECT_EQ(v, c.expected);
    }
}

TEST(DateTime, ImpossibleDatesAndTimesAreRefused)
{
    struct DateCase {
        int y, m, d;
    };
    // The years 1900 and 2100 divide by 100 but not by 400, so they have no 29 February. The last
    // four rows go outside the years 1 to 9999 or, like the others, outside the month.
    const DateCase dates[] = {
        {2024, 0, 1},  {2024, 13, 1}, {2024, 1, 0},  {2024, 1, 32}, {2024, 2, 31}, {2024, 4, 31},
        {2023, 2, 29}, {1900, 2, 29}, {2100, 2, 29}, {0, 1, 1},     {10000, 1, 1}, {-1, 1, 1},
    };
    for (const DateCase& c : dates) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        TDateTime v = 42.5;
        EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, v));
        // Noon is a valid time, so a refusal can only come from the date. The time loop below does
        // the reverse with a valid date.
        EXPECT_FALSE(TryEncodeDateTime(c.y, c.m, c.d, 12, 0, 0, 0, v));
        EXPECT_EQ(v, 42.5);
    }

    struct TimeCase {
        int h, n, s, z;
    };
    // Each row puts one field just past its range, at its upper limit or at -1, and leaves the
    // others at 0.
    const TimeCase times[] = {
        {24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000},
        {-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, -1},
    };
    for (const TimeCase& c : times) {
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.n << ":" << c.s << "." << c.z);
        TDateTime v = 42.5;
        EXPECT_FALSE(TryEncodeTime(c.h, c.n, c.s, c.z, v));
        EXPECT_FALSE(TryEncodeDateTime(2024, 7, 8, c.h, c.n, c.s, c.z, v));
        EXPECT_EQ(v, 42.5);
    }
}

TEST(DateTime, LeapDaysAreAccepted)
{
    TDateTime v = 0;
    // 2000 and 1600 are leap years by the 400 rule, and 4 and 9996 are the first and last leap
    // years of the calendar.
    for (int y : {2024, 2000, 1600, 4, 9996}) {
        SCOPED_TRACE(y);
        ASSERT_TRUE(TryEncodeDate(y, 2, 29, v));
        TDateTime before = 0, after = 0;
        ASSERT_TRUE(TryEncodeDate(y, 2, 28, before));
        ASSERT_TRUE(TryEncodeDate(y, 3, 1, after));
        EXPECT_EQ(v - before, 1);
        EXPECT_EQ(after - v, 1);
    }
}

TEST(DateTime, EveryDayRoundTripsWithItsWeekday)
{
    // 1899-12-30 was a Saturday (7); walk forward and backward across the epoch and the
    // century years with their leap rules.
    TDateTime start = 0;
    // Serves as the running day number: it goes up by one for each date accepted below.
    ASSERT_TRUE(TryEncodeDate(1599, 1, 1, start));
    int prevDow = 0;
    for (int y = 1599; y <= 2401; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= 31; ++d) {
                TDateTime v = 0;
                // Days run to 31 in every month and the encoder sorts out the impossible ones. A
                // real date wrongly refused still shows, because the next accepted date would be
                // one ahead of start.
                if (!TryEncodeDate(y, m, d, v)) continue;
                DateTimeParts p;
                ASSERT_TRUE(DecodeDateTime(v, p)) << y << "-" << m << "-" << d;
                ASSERT_EQ(v, start++) << y << "-" << m << "-" << d;
                ASSERT_EQ(p.year, y);
                ASSERT_EQ(p.month, m);
                ASSERT_EQ(p.day, d);
                // The value 0 means no previous day yet. Weekdays run from 1 to 7, so prevDow % 7
                // + 1 takes 7 back to 1 and 1 on to 2.
                if (prevDow != 0) {
                    ASSERT_EQ(p.dayOfWeek, prevDow % 7 + 1) << y << "-" << m << "-" << d;
                }
                prevDow = p.dayOfWeek;
                // Pins the weekly cycle to a known day; the step check alone would accept weekdays
                // that are all shifted by the same amount.
                if (v == 0) {
                    ASSERT_EQ(p.dayOfWeek, 7);
                }
            }
        }
    }
}

TEST(DateTime, DateTimeRoundTrips)
{
    struct Case {
        int y, m, d, h, n, s, z, dow;
    };
    // The milliseconds 1 and 999 must survive the trip through a fraction of a day, even in years
    // 1 and 9999, where the large day number leaves fewer bits for the time.
    const Case cases[] = {
        {2024, 7, 8, 19, 55, 58, 0, 2}, {2024, 2, 29, 23, 59, 59, 999, 5},
        {1899, 12, 30, 12, 0, 0, 0, 7}, {1899, 12, 29, 6, 0, 0, 0, 6}, // before the epoch
        {1800, 3, 1, 0, 0, 0, 1, 7},    {1, 1, 1, 0, 0, 0, 0, 2},
        {1, 1, 1, 23, 59, 59, 999, 2},  {9999, 12, 31, 23, 59, 59, 999, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d << " " << c.h << ":" << c.n << ":" << c.s
                                        << "." << c.z);
        TDateTime v = 0;
        ASSERT_TRUE(TryEncodeDateTime(c.y, c.m, c.d, c.h, c.n, c.s, c.z, v));
        DateTimeParts p;
        ASSERT_TRUE(DecodeDateTime(v, p));
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.m);
        EXPECT_EQ(p.day, c.d);
        EXPECT_EQ(p.hour, c.h);
        EXPECT_EQ(p.minute, c.n);
        EXPECT_EQ(p.second, c.s);
        EXPECT_EQ(p.msec, c.z);
        EXPECT_EQ(p.dayOfWeek, c.dow);
    }
}

TEST(DateTime, NegativeValuesCountTheTimeAwayFromZero)
{
    TDateTime v = 0;
    ASSERT_TRUE(TryEncodeDateTime(1899, 12, 29, 6, 0, 0, 0, v));
    EXPECT_EQ(v, -1.25);

    struct Case {
        double value;
        int y, m, d, h, n;
    };
    // The whole part picks the day and the size of the fraction is the time: -1.75 is day -1 at
    // 0.75 * 24 = 18:00, and -0.5 is day 0 at noon. The last two rows lie about 9 microseconds
    // from a whole number. They decode like 2.0 and -2.0, so rounding goes away from zero before
    // the day is split off.
    const Case cases[] = {
        {-0.5, 1899, 12, 30, 12, 0},         {-1.75, 1899, 12, 29, 18, 0},
        {-2.0, 1899, 12, 28, 0, 0},          {1.9999999999, 1900, 1, 1, 0, 0}, // rounds up to the next midnight
        {-1.9999999999, 1899, 12, 28, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        DateTimeParts p;
        ASSERT_TRUE(DecodeDateTime(c.value, p));
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.m);
        EXPECT_EQ(p.day, c.d);
        EXPECT_EQ(p.hour, c.h);
        EXPECT_EQ(p.minute, c.n);
        EXPECT_EQ(p.second, 0);
        EXPECT_EQ(p.msec, 0);
    }
}

TEST(DateTime, ValuesOutsideTheCalendarDoNotDecode)
{
    // Doubles near 2958465 lie about 4.7e-10 apart, so 2958465.9999999999 is stored as 2958466.0
    // and must fail like the row above it.
    const double values[] = {
        -693594.0, // 0000-12-31
        -693594.5,
        2958466.0, // 10000-01-01
        2958465.9999999999,
        1e20,
        -1e20,
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
    };
    for (double v : values) {
        SCOPED_TRACE(v);
        DateTimeParts p;
        p.year = 77;
        EXPECT_FALSE(DecodeDateTime(v, p));
        EXPECT_EQ(p.year, 77);
    }
}

} // namespace
} // namespace kalvio
