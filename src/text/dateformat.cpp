/*
 * Turns a date-time picture into text in one left-to-right pass. FormatDateTime decodes the value
 * into its parts and hands the picture to a Printer, whose Append consumes a letter run, a marker,
 * a quoted text or a single character at a time. Pictures that stand for another picture, such as
 * ddddd or c, call Append again one level deeper and add to the same output string. A failure
 * climbs back through the levels, and the caller's string is assigned only once the whole picture
 * has been printed.
 */
#include "text/dateformat.h"

#include "text/frenchlocale.h"

namespace kalvio {

namespace {

// Folds ASCII letters only, so an accented letter never matches a picture letter and is copied as
// it is.
char16_t Upper(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'a' && u <= u'z' ? static_cast<char16_t>(u - (u'a' - u'A')) : u;
}

bool IsAsciiLetter(char16_t upper) { return upper >= u'A' && upper <= u'Z'; }

// Case-insensitive test of whether pattern holds word at position i.
bool StartsAt(QStringView pattern, qsizetype i, QStringView word)
{
    // The length test must come first: sliced() requires the range to lie inside the pattern.
    return pattern.size() - i >= word.size() && pattern.sliced(i, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// Nested pictures (ddddd, dddddd, t, tt, c) are expanded one level deep only.
constexpr int kMaxLevel = 2;

// Good for one picture: out_ only grows, and after a failed Append it still holds the part printed
// so far.
class Printer {
public:
    explicit Printer(const DateTimeParts& parts) : p_(parts) {}

    bool Append(QStringView pattern, int level)
    {
        // The caller's picture is level 1 and a nested one level 2. Anything deeper prints nothing
        // but still succeeds, so a format that named itself could not recurse forever.
        if (level > kMaxLevel) return true;
        char16_t lastLetter = 0;
        qsizetype i = 0;
        const qsizetype n = pattern.size();
        while (i < n) {
            const QChar c = pattern[i];
            char16_t token = Upper(c);
            if (IsAsciiLetter(token)) {
                // Only letters update lastLetter, so the colon in "hh:mm" does not hide the h and
                // mm prints minutes. The remapped N is then remembered, which makes a later
                // separate run of m a month again.
                if (token == u'M' && lastLetter == u'H') token = u'N';
                lastLetter = token;
            }
            const qsizetype start = i;
            // Length of the run of the same letter (any case) starting here.
            auto runLength = [&] {
                // Compares with the character itself, not with token, which may have been changed
                // from M to N.
                qsizetype j = start + 1;
                while (j < n && Upper(pattern[j]) == Upper(c)) ++j;
                return j - start;
            };
            switch (token) {
            case u'D': {
                const qsizetype count = runLength();
                i += count;
                switch (count) {
                case 1: Number(p_.day, 1); break;
                case 2: Number(p_.day, 2); break;
                case 3: out_ += fr::ShortDayName(p_.dayOfWeek); break;
                case 4: out_ += fr::LongDayName(p_.dayOfWeek); break;
                case 5:
                    // The temporary format string lives until the call returns, so the view passed
                    // to Append stays valid.
                    if (!Append(fr::ShortDateFormat(), level + 1)) return false;
                    break;
                default:
                    if (!Append(fr::LongDateFormat(), level + 1)) return false;
                    break;
                }
                break;
            }
            case u'Y': {
                const qsizetype count = runLength();
                i += count;
                if (count <= 2)
                    Number(p_.year % 100, 2);
                else
                    Number(p_.year, 4);
                break;
            }
            case u'N': {
                const qsizetype count = runLength();
                // Both n and a remapped m arrive here, hence the look at the original character:
                // "nnn" is still minutes, while "mmm" is a month name.
                if (Upper(c) == u'M' && count > 2) {
                    // mmm after an hour is still a month name.
                    i += count;
                    out_ += count == 3 ? fr::ShortMonthName(p_.month) : fr::LongMonthName(p_.month);
                    lastLetter = u'M';
                    break;
                }
                i += count;
                Number(p_.minute, count == 1 ? 1 : 2);
                break;
            }
            case u'M': {
                const qsizetype count = runLength();
                i += count;
                switch (count) {
                case 1: Number(p_.month, 1); break;
                case 2: Number(p_.month, 2); break;
                case 3: out_ += fr::ShortMonthName(p_.month); break;
                default: out_ += fr::LongMonthName(p_.month); break;
                }
                break;
            }
            case u'H': {
                const qsizetype count = runLength();
                i += count;
                int hour = p_.hour;
                // i is already past this run of h, so the search does not stop at the hour being
                // printed. On the 12-hour clock 0 becomes 12, 12 stays and 13 becomes 1.
                if (TwelveHourClockFollows(pattern, i)) {
                    if (hour == 0)
                        hour = 12;
                    else if (hour > 12)
                        hour -= 12;
                }
                Number(hour, count == 1 ? 1 : 2);
                break;
            }
            case u'S': {
                const qsizetype count = runLength();
                i += count;
                Number(p_.second, count == 1 ? 1 : 2);
                break;
            }
            case u'Z': {
                const qsizetype count = runLength();
                i += count;
                // The count is a minimum width, not a precision: 7 ms prints as "7", "07" or
                // "007", but 123 ms prints as "123" even for a single z.
                Number(p_.msec, count >= 3 ? 3 : static_cast<int>(count));
                break;
            }
            case u'T': {
                const qsizetype count = runLength();
                i += count;
                // The nested picture is scanned on its own, so an am/pm marker after t in the
                // outer picture does not switch its hours to the 12-hour clock.
                if (!Append(count == 1 ? fr::ShortTimeFormat() : fr::LongTimeFormat(), level + 1)) return false;
                break;
            }
            case u'C': {
                i += runLength();
                if (!Append(fr::ShortDateFormat(), level + 1)) return false;
                // At exactly midnight only the date is printed, without a trailing space.
                if (p_.hour != 0 || p_.minute != 0 || p_.second != 0 || p_.msec != 0) {
                    out_ += u' ';
                    if (!Append(fr::LongTimeFormat(), level + 1)) return false;
                }
                break;
            }
            case u'A': {
                const bool pm = p_.hour >= 12;
                if (StartsAt(pattern, i, u"am/pm")) {
                    // The text is cut from the picture itself, which keeps its case: "AM/PM" at
                    // 15:00 takes the two letters at offset 3, "PM".
                    out_ += pattern.sliced(pm ? i + 3 : i, 2);
                    i += 5;
                } else if (StartsAt(pattern, i, u"a/p")) {
                    out_ += pattern[pm ? i + 2 : i];
                    i += 3;
                } else if (StartsAt(pattern, i, u"ampm")) {
                    out_ += pm ? fr::TimePMString() : fr::TimeAMString();
                    i += 4;
                } else {
                    out_ += c;
                    ++i;
                }
                break;
            }
            case u'\'':
            case u'"': {
                // Only the same quote character closes the text, so the other kind may appear
                // inside. Quoted letters leave lastLetter alone: hh"h"mm at 14:05 gives "14h05",
                // with mm still read as minutes.
                const qsizetype close = pattern.indexOf(c, i + 1);
                if (close < 0) return false;
                out_ += pattern.sliced(i + 1, close - i - 1);
                i = close + 1;
                break;
            }
            case u'/':
                out_ += fr::DateSeparator;
                ++i;
                break;
            case u':':
                out_ += fr::TimeSeparator;
                ++i;
                break;
            default:
                out_ += c;
                ++i;
                break;
            }
        }
        return true;
    }

    const QString& Text() const { return out_; }

private:
    // Pads with zeros on the left and never shortens a longer number.
    void Number(int value, int minDigits) { out_ += QString::number(value).rightJustified(minDigits, u'0'); }

    // An hour is shown on the 12-hour clock when the next "a" after it, before any other
    // hour and outside quotes, starts an am/pm, a/p or ampm marker.
    static bool TwelveHourClockFollows(QStringView pattern, qsizetype from)
    {
        for (qsizetype j = from; j < pattern.size(); ++j) {
            const char16_t u = Upper(pattern[j]);
            if (u == u'\'' || u == u'"') {
                const qsizetype close = pattern.indexOf(pattern[j], j + 1);
                if (close < 0) return false;
                // The loop's own increment then steps past the closing quote.
                j = close;
            } else if (u == u'H') {
                return false;
            } else if (u == u'A') {
                return StartsAt(pattern, j, u"am/pm") || StartsAt(pattern, j, u"a/p") || StartsAt(pattern, j, u"ampm");
            }
        }
        return false;
    }

    // Held by reference, so the parts must outlive the printer.
    const DateTimeParts& p_;
    QString out_;
};

} // namespace

bool FormatDateTime(const QString& pattern, TDateTime value, QString& out)
{
    DateTimeParts parts;
    if (!DecodeDateTime(value, parts)) return false;
    Printer printer(parts);
    // The substituted "c" runs at level 1, which leaves level 2 for the date and time formats it
    // expands to.
    if (!printer.Append(pattern.isEmpty() ? QStringView(u"c") : QStringView(pattern), 1)) return false;
    out = printer.Text();
    return true;
}

QString FormatDateTimeOr(const QString& pattern, TDateTime value, const QString& fallback)
{
    QString out;
    return FormatDateTime(pattern, value, out) ? out : fallback;
}

} // namespace kalvio
