/*
 * Decodes file bytes by the surest sign first: a byte-order mark, then valid UTF-8, then
 * Windows-1252, which accepts any bytes.
 */
#include "text/textdecode.h"

#include <QStringDecoder>

#include <initializer_list>

namespace kalvio {

namespace {

// Bytes 0x80 to 0x9F; 0 where Windows-1252 assigns nothing.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

QString DecodeUtf16(const QByteArray& bytes, qsizetype from, bool bigEndian)
{
    // Seven bytes after a two-byte mark is skipped give (7 - 2) / 2 = 2 units.
    const qsizetype units = (bytes.size() - from) / 2; // a last odd byte is dropped
    QString text(units, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + from;
    for (qsizetype i = 0; i < units; ++i, p += 2)
        text[i] = QChar(bigEndian ? char16_t((p[0] << 8) | p[1]) : char16_t((p[1] << 8) | p[0]));
    return text;
}

bool StartsWith(const QByteArray& bytes, std::initializer_list<unsigned char> mark)
{
    if (bytes.size() < qsizetype(mark.size())) return false;
    qsizetype i = 0;
    for (unsigned char c : mark)
        if (static_cast<unsigned char>(bytes[i++]) != c) return false;
    return true;
}

} // namespace

QString DecodeWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // 0x80 becomes U+20AC, while 0x81 has 0 in the table and stays U+0081.
        const char16_t high = b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : 0;
        text[i] = QChar(high ? high : char16_t(b));
    }
    return text;
}

QString DecodeBomText(const QByteArray& bytes)
{
    if (StartsWith(bytes, {0xFF, 0xFE})) return DecodeUtf16(bytes, 2, false);
    if (StartsWith(bytes, {0xFE, 0xFF})) return DecodeUtf16(bytes, 2, true);
    // After this mark malformed bytes become replacement characters, with no fallback to
    // Windows-1252.
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    // Stateless makes a sequence cut off at the end an error, so a lone 0xE9 goes on to
    // Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on conversion to QString, so with auto here hasError would be asked too
    // early.
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return DecodeWindows1252(bytes);
}

} // namespace kalvio
