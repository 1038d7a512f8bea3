// Playlists: text files with "#" comment lines and one path per line.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "files/listedfile.h"
#include "text/datetime.h"

namespace kalvio {

// A playlist longer than this is not read.
constexpr qint64 kMaxPlaylistBytes = 64 * 1024 * 1024;

// The path lines of a playlist's text: each line trimmed of blanks and control characters;
// empty lines and lines beginning with "#" are left out.
QStringList PlaylistLines(const QString& text);
// The path lines of a playlist file; false in *ok (and nothing) when it cannot be read.
QStringList ReadPlaylist(const QString& file, bool* ok = nullptr);

// The text of a playlist of these paths, as written: a header with the title and the slogan,
// one line of five spaces and the path per file, a footer with the count, the sort order's
// description and the date written; CR LF after every line.
QString PlaylistText(const QStringList& paths, const QString& title, const QString& slogan, const TSortIndex& sortIndex,
                     TDateTime written);
// That text as UTF-16LE with its byte-order mark.
QByteArray EncodePlaylist(const QString& text);
// Writes the bytes under that name, whole or not at all (a temporary file in the same folder,
// renamed when complete); false on failure.
bool WritePlaylistFile(const QString& file, const QByteArray& bytes);
// The name with its extension changed to ".txt" (added when it has none).
QString PlaylistTxtName(const QString& file);

} // namespace kalvio
