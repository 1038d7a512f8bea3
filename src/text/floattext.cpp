#include "text/floattext.h"

#include <cmath>

namespace kalvio {

// Fifteen significant digits; plain notation unless the number needs more than fifteen digits
// before the separator or is below 0.00001, then "mantissa E exponent" (no "+", no leading zero).
QString FloatToText(double value, QChar separator)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN") : value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0) return QStringLiteral("0");
    // Qt's own conversion: the C library's would follow the process's locale.
    const QString s = QString::number(value, 'E', 14);
    const int e = s.indexOf(QLatin1Char('E'));
    const int exponent = s.mid(e + 1).toInt();
    QString digits = s.left(e);
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative) digits.remove(0, 1);
    digits.remove(QLatin1Char('.'));
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0'))) digits.chop(1);
    QString out;
    if (exponent >= 15 || exponent < -5) {
        out = digits.left(1);
        if (digits.size() > 1) out += separator + digits.mid(1);
        out += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent < 0) {
        out = QStringLiteral("0") + separator + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else {
        const int whole = exponent + 1;
        if (digits.size() <= whole) {
            out = digits + QString(whole - digits.size(), QLatin1Char('0'));
        } else {
            out = digits.left(whole) + separator + digits.mid(whole);
        }
    }
    return negative ? QLatin1Char('-') + out : out;
}

} // namespace kalvio
