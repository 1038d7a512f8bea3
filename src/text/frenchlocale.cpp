/*
 * Supplies the fixed French names and pictures used for printing dates, and also groups digits and
 * compares texts. The wording is held in the code, so it does not change with the machine's
 * regional settings. Only FrenchCompare draws on locale rules, through Qt's collator.
 */
#include "text/frenchlocale.h"

#include <QCollator>
#include <QLocale>

namespace kalvio::fr {

namespace {

// Indexes count from 1; one outside the table gives an empty string rather than a read past its
// end.
QString Pick(const char16_t* const* names, int count, int index)
{
    return index >= 1 && index <= count ? QString::fromUtf16(names[index - 1]) : QString();
}

// Sunday comes first to match DateTimeParts::dayOfWeek, where 1 is Sunday.
constexpr const char16_t* kLongDays[7] = {u"dimanche", u"lundi",    u"mardi", u"mercredi",
                                          u"jeudi",    u"vendredi", u"samedi"};
constexpr const char16_t* kShortDays[7] = {u"dim.", u"lun.", u"mar.", u"mer.", u"jeu.", u"ven.", u"sam."};
constexpr const char16_t* kLongMonths[12] = {u"janvier",   u"février", u"mars",     u"avril",
                                             u"mai",       u"juin",    u"juillet",  u"août",
                                             u"septembre", u"octobre", u"novembre", u"décembre"};
constexpr const char16_t* kShortMonths[12] = {u"janv.", u"févr.", u"mars",  u"avr.", u"mai",  u"juin",
                                              u"juil.", u"août",  u"sept.", u"oct.", u"nov.", u"déc."};

} // namespace

// Here mm means the month, because no h comes before it in the picture.
QString ShortDateFormat() { return QStringLiteral("dd/mm/yyyy"); }
QString LongDateFormat() { return QStringLiteral("dddd d mmmm yyyy"); }
// Spelled nn, which means minutes whatever letter precedes it.
QString ShortTimeFormat() { return QStringLiteral("hh:nn"); }
QString LongTimeFormat() { return QStringLiteral("hh:nn:ss"); }

QString TimeAMString() { return QStringLiteral("AM"); }
QString TimePMString() { return QStringLiteral("PM"); }

QString LongDayName(int dayOfWeek) { return Pick(kLongDays, 7, dayOfWeek); }
QString ShortDayName(int dayOfWeek) { return Pick(kShortDays, 7, dayOfWeek); }
QString LongMonthName(int month) { return Pick(kLongMonths, 12, month); }
QString ShortMonthName(int month) { return Pick(kShortMonths, 12, month); }

QString FormatThousands(int64_t value)
{
    // Work on the magnitude as unsigned so that the most negative value has one too.
    const bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const QString digits = QString::number(magnitude);
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (negative) out += u'-';
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever the digits left are a multiple of three: 1234567 gets one
        // before the 2 and one before the 5. The i > 0 test keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ThousandSeparator;
        out += digits[i];
    }
    return out;
}

} // namespace kalvio::fr

namespace kalvio {

int FrenchCompare(const QString& a, const QString& b)
{
    // QCollator is not safe to share between threads; one per thread.
    thread_local QCollator collator = [] {
        // Runs once per thread, on its first comparison; later calls reuse the configured
        // collator.
        QCollator c(QLocale(QLocale::French, QLocale::France));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

} // namespace kalvio
