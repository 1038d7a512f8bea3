// File names as Linux stores them: bytes, which the program reads and writes as UTF-8.
//
// A name that is not valid UTF-8 decodes with its bad bytes turned into U+FFFD; that text names
// no file, or worse the other file whose valid name holds U+FFFD where the bytes were. Such a
// name is refused wherever names are read (the folder scan, the command line), never decoded
// and used. A name made for a new file must fit in the file system's 255 bytes; it is refused
// whole, never cut.
#pragma once

#include <QByteArray>
#include <QString>

namespace kalvio {

// The longest file name (one path component) in bytes: Linux's NAME_MAX.
constexpr qsizetype kMaxFileNameBytes = 255;

// Whether these bytes decode to a text that encodes back to the same bytes (valid UTF-8).
bool IsUtf8FileName(const QByteArray& native);
// "Nom de fichier illisible (pas en UTF-8) : <path>", the path as decoded (U+FFFD in place of the
// bad bytes).
QString UnreadableNameText(const QString& shown);

// Empty when the file name of `path` (after its last "/") encodes in at most 255 bytes; else
// "Nom de fichier trop long pour <path> (N octets, 255 au plus)".
QString NameTooLongText(const QString& path);

} // namespace kalvio
