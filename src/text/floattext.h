// Numbers written the way the settings file and the recorded macros expect them.
#pragma once

#include <QString>

namespace kalvio {

// The general format with fifteen significant digits and `separator` before the decimals:
// 29.97 → "29,97" (comma), 1e20 → "1E20", 0.000001 → "1E-6", 0.00001 → "0,00001".
QString FloatToText(double value, QChar separator);

} // namespace kalvio
