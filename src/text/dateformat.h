// Date-time pictures in the d/m/y/h/n/s/t notation, printed with the French conventions.
#pragma once

#include "text/datetime.h"

#include <QString>

namespace kalvio {

// Letters are case-insensitive:
//   d dd            day of month, 1 or 2 digits       ddd dddd   short / long day name
//   ddddd           short date                        dddddd     long date
//   m mm            month, 1 or 2 digits              mmm mmmm   short / long month name
//   y yy            year on 2 digits                  yyy yyyy   year on 4 digits
//   h hh, n nn, s ss  hour, minute, second, 1 or 2 digits;  z zz zzz  milliseconds
//   m mm            minutes instead of month when the last letter before them was an h
//   t tt            short / long time                 c          short date + long time
//   am/pm a/p       "am"/"pm" or "a"/"p" in the letters' own case; ampm: AM / PM strings;
//                   any of them after an h switches that h to the 12-hour clock
//   '…' "…"         copied as is;  /  date separator;  :  time separator
// Any other character is copied. An empty picture prints like "c".
// Returns false, leaving out untouched, when value is no date of years 1..9999 or a quote
// is not closed.
bool FormatDateTime(const QString& pattern, TDateTime value, QString& out);

// The formatted value, or fallback when FormatDateTime fails.
QString FormatDateTimeOr(const QString& pattern, TDateTime value, const QString& fallback);

} // namespace kalvio
