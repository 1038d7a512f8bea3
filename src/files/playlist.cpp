/*
 * Reads playlists into lists of paths and writes such lists back as text. Reading goes from
 * ReadPlaylist, which limits the size, through the decoding to PlaylistLines. Writing takes three
 * calls in order: PlaylistText composes, EncodePlaylist turns the text into bytes,
 * WritePlaylistFile stores them. The header and footer lines begin with "#" and the paths are
 * indented by blanks, which PlaylistLines drops again.
 */
#include "files/playlist.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

#include "text/dateformat.h"
#include "text/textdecode.h"

namespace kalvio {

namespace {

const QString kRule = QStringLiteral("#-------------------------------------------------------------");

// Covers tabs, NUL and the other control characters up to the blank; a no-break space (U+00A0) is
// not blank here.
bool IsBlank(QChar c) { return c.unicode() <= 0x20; }

constexpr qint64 kReadBlock = 64 * 1024;

} // namespace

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
        // The "#" is looked for after trimming, so an indented comment is left out too.
        if (last > first && text[first] != u'#') lines.append(text.mid(first, last - first));
        // Also protects the next step, which reads text[end]. A last line without a line end has
        // been taken by now.
        if (end >= size) break;
        // CR LF is one line end.
        start = end + (text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n' ? 2 : 1);
    }
    return lines;
}

QStringList ReadPlaylist(const QString& file, bool* ok)
{
    // Set to false first, so that the early returns below report failure.
    if (ok) *ok = false;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Read in blocks, one byte over the limit at most to tell a file that is too long: the memory
    // taken follows the file, not the limit (a read of the limit at once holds that much).
    QByteArray bytes;
    while (bytes.size() <= kMaxPlaylistBytes) {
        // Once 64 MB are in, the request is for a single byte; if it comes, the file is too long
        // and is refused, not cut.
        const QByteArray block = f.read(std::min<qint64>(kReadBlock, kMaxPlaylistBytes + 1 - bytes.size()));
        if (block.isEmpty()) break;
        bytes += block;
    }
    // An empty block ends the loop at the end of the file and on a read error alike; error() tells
    // them apart.
    if (bytes.size() > kMaxPlaylistBytes || f.error() != QFileDevice::NoError) return {};
    if (ok) *ok = true;
    return PlaylistLines(DecodeBomText(bytes));
}

QString PlaylistText(const QStringList& paths, const QString& title, const QString& slogan, const TSortIndex& sortIndex,
                     TDateTime written)
{
    const QString eol = QStringLiteral("\r\n");
    QString text;
    for (const QString& line :
         {kRule, QStringLiteral("#"), QStringLiteral("#   ") + title, QStringLiteral("#"), kRule, QStringLiteral("#"),
          QStringLiteral("#   ") + slogan, QStringLiteral("#"), kRule, QString()})
        text += line + eol;
    for (const QString& path : paths) text += QStringLiteral("     ") + path + eol;
    text += eol;
    text += kRule + eol;
    // With two paths sorted by size the footer reads "# 2 fichiers triés selon la taille du
    // fichier"; with one in name order, "# Un fichier - tri par ordre alphabétique".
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
    // Low byte first whatever the machine: "é" (U+00E9) becomes E9 00. A character outside the
    // basic plane goes out as its two surrogates.
    for (QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

bool WritePlaylistFile(const QString& file, const QByteArray& bytes)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    // A short write, as on a full disk, must not reach commit, which would replace the old file
    // with a partial one.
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
    // Only a dot after the last "/" starts an extension: "/a.b/liste" becomes "/a.b/liste.txt",
    // not "/a.txt".
    return (dot > slash ? file.left(dot) : file) + QStringLiteral(".txt");
}

} // namespace kalvio
