// The French date, time and number conventions of the program, fixed in one place.
#pragma once

#include <QString>
#include <cstdint>

namespace kalvio::fr {

inline constexpr char16_t DateSeparator = u'/';
inline constexpr char16_t TimeSeparator = u':';
inline constexpr char16_t DecimalSeparator = u',';
inline constexpr char16_t ThousandSeparator = u'\u00A0'; // no-break space

// Date-time patterns (see dateformat.h).
QString ShortDateFormat(); // "dd/mm/yyyy"
QString LongDateFormat();  // "dddd d mmmm yyyy"
QString ShortTimeFormat(); // "hh:nn"
QString LongTimeFormat();  // "hh:nn:ss"

QString TimeAMString(); // "AM"
QString TimePMString(); // "PM"

// dayOfWeek: 1 = Sunday … 7 = Saturday; month: 1 … 12. Empty text outside those ranges.
QString LongDayName(int dayOfWeek);  // "dimanche"
QString ShortDayName(int dayOfWeek); // "dim."
QString LongMonthName(int month);    // "janvier"
QString ShortMonthName(int month);   // "janv."

// Integer with its digits grouped by three: 1234567 → "1 234 567" (no-break spaces).
QString FormatThousands(int64_t value);

} // namespace kalvio::fr

namespace kalvio {

// Compares two texts as a French reader sorts them, ignoring case: <0, 0 or >0.
int FrenchCompare(const QString& a, const QString& b);

} // namespace kalvio
