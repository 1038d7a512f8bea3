#include "files/playlist.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include "text/dateformat.h"

namespace kalvio {

namespace {

const QString kRule = QStringLiteral("#-------------------------------------------------------------");

// Bytes 0x80 to 0x9F; 0 where Windows-1252 assigns nothing.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

QString DecodeUtf16(const QByteArray& bytes, qsizetype from, bool bigEndian)
{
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

bool IsBlank(QChar c) { return c.unicode() <= 0x20; }

} // namespace

QString DecodeWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const char16_t high = b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : 0;
        text[i] = QChar(high ? high : char16_t(b));
    }
    return text;
}

QString DecodePlaylistText(const QByteArray& bytes)
{
    if (StartsWith(bytes, {0xFF, 0xFE})) return DecodeUtf16(bytes, 2, false);
    if (StartsWith(bytes, {0xFE, 0xFF})) return DecodeUtf16(bytes, 2, true);
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return DecodeWindows1252(bytes);
}

QStringList PlaylistLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start <= size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\r' && text[end] != u'\n') ++end;
        qsizetype first = start, last = end;
        while (first < last && IsBlank(text[first])) ++first;
        while (last > first && IsBlank(text[last - 1])) --last;
        if (last > first && text[first] != u'#') lines.append(text.mid(first, last - first));
        if (end >= size) break;
        // CR LF is one line end.
        start = end + (text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n' ? 2 : 1);
    }
    return lines;
}

QStringList ReadPlaylist(const QString& file, bool* ok)
{
    if (ok) *ok = false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Read one byte over the limit to tell a file that is too long.
    const QByteArray bytes = f.read(kMaxPlaylistBytes + 1);
    if (bytes.size() > kMaxPlaylistBytes || f.error() != QFileDevice::NoError) return {};
    if (ok) *ok = true;
    return PlaylistLines(DecodePlaylistText(bytes));
}

QString PlaylistText(const QStringList& paths, const QString& title, const QString& slogan,
                     const TSortIndex& sortIndex, TDateTime written)
{
    const QString eol = QStringLiteral("\r\n");
    QString text;
    for (const QString& line : {kRule, QStringLiteral("#"), QStringLiteral("#   ") + title, QStringLiteral("#"), kRule,
                                QStringLiteral("#"), QStringLiteral("#   ") + slogan, QStringLiteral("#"), kRule,
                                QString()})
        text += line + eol;
    for (const QString& path : paths) text += QStringLiteral("     ") + path + eol;
    text += eol;
    text += kRule + eol;
    const qsizetype count = paths.size();
    const QString countText = count >= 2   ? QString::number(count) + QStringLiteral(" fichiers triés ")
                              : count == 1 ? QStringLiteral("Un fichier - tri ")
                                           : QStringLiteral("Aucun fichier - tri ");
    text += QStringLiteral("# ") + countText + sortIndex.description + eol;
    text += QStringLiteral("# Fait le ") + FormatDateTimeOr(QStringLiteral("dddddd tt"), written, QString()) + eol;
    return text;
}

QByteArray EncodePlaylist(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(2 + text.size() * 2);
    bytes.append(char(0xFF)).append(char(0xFE));
    for (QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

bool WritePlaylistFile(const QString& file, const QByteArray& bytes)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

QString PlaylistTxtName(const QString& file)
{
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    const int dot = file.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? file.left(dot) : file) + QStringLiteral(".txt");
}

} // namespace kalvio
