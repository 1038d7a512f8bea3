// Date-time values: days since 1899-12-30, the time of day as the fraction, local time.
#pragma once

namespace kalvio {

using TDateTime = double;

struct DateTimeParts {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, msec = 0;
    int dayOfWeek = 0; // 1 = Sunday … 7 = Saturday
};

// False (and out untouched) for an impossible date or time.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& out);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec, TDateTime& out);
// False for a value outside years 1..9999 (or not a number).
bool DecodeDateTime(TDateTime value, DateTimeParts& out);

} // namespace kalvio
