// Text files written on Windows or here: their bytes to text.
#pragma once

#include <QByteArray>
#include <QString>

namespace kalvio {

// UTF-16 of either byte order or UTF-8 after their byte-order marks (a last odd byte of UTF-16 is
// dropped); without a mark UTF-8 when the bytes are valid UTF-8, else Windows-1252.
QString DecodeBomText(const QByteArray& bytes);
// Windows-1252 text (the five unassigned bytes become the control characters of their value).
QString DecodeWindows1252(const QByteArray& bytes);

} // namespace kalvio
