/*
 * Turns the text of a switch into a boolean, rectangle, list or number without reporting errors.
 * Unusable text gives a fallback instead: false, no rectangle, or -1.
 */
#include "framework/actiontext.h"

#include "commands/shellservices.h"

namespace kalvio {

namespace {
bool IsBlank(QChar c) { return c.unicode() <= 32; }
} // namespace

bool SwitchBoolean(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("vrai") || t == QLatin1String("t") || t == QLatin1String("v"))
        return true;
    // "-3" is true and "0" false; "1.5" or a number too large for 64 bits fails to convert and is
    // false.
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok, 10);
    return ok && n != 0;
}

std::optional<TBzRect> SwitchRect(const QString& text)
{
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1Char('(')) || !t.endsWith(QLatin1Char(')')) || t.size() < 2) return std::nullopt;
    const QStringList parts = t.mid(1, t.size() - 2).split(QLatin1Char(','));
    // Parts after the fourth are ignored: "(1, 2, x, 4, 5)" gives left 1, top 2, right 0, bottom
    // 4.
    if (parts.size() < 4) return std::nullopt;
    auto number = [](const QString& part) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok, 10);
        return ok ? v : 0;
    };
    TBzRect r;
    r.left = number(parts[0]);
    r.top = number(parts[1]);
    r.right = number(parts[2]);
    r.bottom = number(parts[3]);
    return r;
}

// Each pass reads one item, then the blanks and at most one comma after it. So a,,b gives a, an
// empty item and b, while a "b, ""c""" ,d gives a, then b, "c" as one item, then d. An unclosed
// quote runs to the end of the text.
QStringList SwitchStrings(const QString& text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && IsBlank(text[i])) ++i;
    if (i >= n) return items;
    for (;;) {
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] != u',' && !IsBlank(text[i])) item += text[i++];
        }
        items << item;
        while (i < n && IsBlank(text[i])) ++i;
        if (i >= n) break;
        if (text[i] == u',') {
            ++i;
            // A comma at the very end adds an empty item.
            if (i >= n) {
                items << QString();
                break;
            }
            while (i < n && IsBlank(text[i])) ++i;
            // Blanks after a last comma end the list without an empty item: "a," gives two items,
            // "a, " only one.
            if (i >= n) break;
        }
    }
    return items;
}

int SwitchInteger(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    // A caller cannot tell a written "-1" from a failed conversion; a value beyond the int range
    // also gives -1.
    return ok ? v : -1;
}

double SwitchDouble(const QString& text)
{
    double v = 0;
    return ParseDecimal(text, v) ? v : -1;
}

} // namespace kalvio
