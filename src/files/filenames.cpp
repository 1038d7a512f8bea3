/*
 * Checks by a decode and encode round trip that a name survives as text, and builds the French
 * messages for names that do not pass.
 */
#include "files/filenames.h"

#include <QFile>

namespace kalvio {

bool IsUtf8FileName(const QByteArray& native) { return QFile::encodeName(QFile::decodeName(native)) == native; }

QString UnreadableNameText(const QString& shown)
{
    return QStringLiteral("Nom de fichier illisible (pas en UTF-8) : %1").arg(shown);
}

QString NameTooLongText(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // The limit counts bytes, not characters: 128 times "é" takes 256 bytes in UTF-8 and is
    // refused.
    const qsizetype bytes = QFile::encodeName(name).size();
    if (bytes <= kMaxFileNameBytes) return {};
    return QStringLiteral("Nom de fichier trop long pour %1 (%2 octets, %3 au plus)")
        .arg(path)
        .arg(bytes)
        .arg(kMaxFileNameBytes);
}

} // namespace kalvio
