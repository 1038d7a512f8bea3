/*
 * Converts between calendar fields and a day count whose fraction is the time of day. Both
 * directions go through whole days since 1970-01-01, shifted by kEpoch to the 1899-12-30 origin.
 * Encoding checks the ranges before computing, while decoding rounds to whole milliseconds first
 * and then splits day from time. The sign needs care throughout, since below zero the fraction
 * still counts forward in the day.
 */
#include "text/datetime.h"

#include <cmath>
#include <cstdint>

namespace kalvio {

namespace {

constexpr int64_t kMsecsPerDay = 86400000;

// Days since 0001-01-01 of the proleptic Gregorian calendar (civil-day arithmetic
// on 400-year eras, valid for every year we accept).
constexpr int64_t DaysFromCivil(int y, int m, int d)
{
    // The year is taken to start in March, so the leap day falls at its end and month lengths
    // follow one formula; January and February belong to the year before.
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468; // days since 1970-01-01
}

void CivilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    // The offset makes the division round down for negative day numbers, which keeps doe within
    // 0..146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

constexpr int64_t kEpoch = DaysFromCivil(1899, 12, 30);
constexpr int64_t kFirstDay = DaysFromCivil(1, 1, 1) - kEpoch;     // -693593
constexpr int64_t kLastDay = DaysFromCivil(9999, 12, 31) - kEpoch; // 2958465
static_assert(kFirstDay == -693593 && kLastDay == 2958465);

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be known to lie in 1..12; TryEncodeDate tests it before calling.
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

} // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& out)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    out = static_cast<double>(DaysFromCivil(year, month, day) - kEpoch);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out)
{
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 || msec < 0 || msec >= 1000)
        return false;
    const int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + msec;
    out = static_cast<double>(ms) / kMsecsPerDay;
    return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec, TDateTime& out)
{
    TDateTime date = 0, time = 0;
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, msec, time)) return false;
    // Before the epoch the time of day counts away from zero: -1.25 is 1899-12-29 06:00.
    out = date >= 0 ? date + time : date - time;
    return true;
}

bool DecodeDateTime(TDateTime value, DateTimeParts& out)
{
    // Cheap bound first so that the millisecond count below cannot overflow.
    if (!std::isfinite(value) || std::fabs(value) > 1e7) return false;
    // Rounding the whole value, not just the fraction, lets a time within half a millisecond of
    // midnight carry into the neighbouring day instead of giving hour 24.
    const auto total = static_cast<int64_t>(std::nearbyint(value * kMsecsPerDay));
    const int64_t day = total / kMsecsPerDay; // truncates toward zero
    if (day < kFirstDay || day > kLastDay) return false;
    // For -1.25 the total is -108000000 ms: the day truncates to -1 and the remaining 21600000 ms
    // are 06:00. Values between -1 and 0 fall on day 0, so -0.25 and 0.25 decode alike.
    const int64_t timeMs = (total < 0 ? -total : total) % kMsecsPerDay;

    DateTimeParts p;
    CivilFromDays(day + kEpoch, p.year, p.month, p.day);
    p.hour = static_cast<int>(timeMs / 3600000);
    p.minute = static_cast<int>(timeMs / 60000 % 60);
    p.second = static_cast<int>(timeMs / 1000 % 60);
    p.msec = static_cast<int>(timeMs % 1000);
    // Day 0 (1899-12-30) was a Saturday.
    p.dayOfWeek = static_cast<int>(((day % 7 + 7) % 7 + 6) % 7 + 1);
    out = p;
    return true;
}

} // namespace kalvio
