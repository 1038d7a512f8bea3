/*
 * Installs and removes a per-user desktop entry that opens video files with a given program.
 * Adding builds the entry text in memory, writes the icon, then the entry, and last refreshes the
 * MIME cache; removing deletes the entry and refreshes the same cache. Both derive the entry's
 * file name from the program path, so removal finds what adding wrote only when given a program of
 * the same base name. Failures come back as a result with a cause rather than as exceptions.
 */
#include "commands/desktopentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace kalvio {

namespace {

// AVI, and the raw DV of Linux capture tools.
const char* const kMimeTypes = "video/vnd.avi;video/x-msvideo;video/avi;video/msvideo;video/dv;";

QString ApplicationsFolder() { return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation); }

QString IconPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/icons/hicolor/scalable/apps/kalvio.svg");
}

TDesktopEntryResult Failed(const QString& cause) { return {false, cause}; }

// QSaveFile writes to a temporary file and only commit() puts it in place, so after a short write
// the previous file is still there, whole.
TDesktopEntryResult Write(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Failed(QStringLiteral("Impossible de créer le dossier de ") + path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Failed(path + QStringLiteral(" : ") + file.errorString());
    return {true, {}};
}

// The desktop reads the MIME types of the folder's entries from its cache.
void RefreshMimeCache(const QString& folder)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (tool.isEmpty()) return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(tool, {folder});
    // The outcome is not looked at, as the entry is already changed by then; the wait only limits
    // how long a slow tool can hold the caller.
    process.waitForFinished(30000);
}

} // namespace

QString DesktopEntryName(const QString& program)
{
    // Only the last extension goes: "/opt/kalvio.2.bin" gives "kalvio.2.desktop".
    return QFileInfo(program).completeBaseName() + QStringLiteral(".desktop");
}

QString DesktopExecArgument(const QString& program)
{
    // Quoting must come before the value's escapes, because the backslashes it adds have to be
    // doubled too. A "$" becomes "\$" and then "\\$"; a single backslash ends up as four.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // The value's own escapes: a backslash doubled, a percent sign doubled (no field code).
    QString value;
    for (const QChar c : quoted) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'%')
            value += QStringLiteral("%%");
        else
            value += c;
    }
    return value;
}

QByteArray DesktopEntryText(const QString& program)
{
    const QString path = QFileInfo(program).absoluteFilePath();
    // A line break in the path would end the Exec line early and let the rest be read as another
    // key; the empty result tells AddSendToShortcut to refuse.
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control) return {};
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Kalvio\n");
    text += QStringLiteral("Comment=Raccourci vers Kalvio\n");
    // "%F" is added after the escaping, so it stays a field code that the desktop replaces with
    // the chosen files, whereas a "%" in the path was doubled.
    text += QStringLiteral("Exec=") + DesktopExecArgument(path) + QStringLiteral(" %F\n");
    text += QStringLiteral("Icon=kalvio\n");
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("MimeType=") + QLatin1String(kMimeTypes) + u'\n';
    text += QStringLiteral("Categories=AudioVideo;Video;\n");
    return text.toUtf8();
}

QByteArray KalvioIcon()
{
    QFile icon(QStringLiteral(":/kalvio/kalvio.svg"));
    return icon.open(QIODevice::ReadOnly) ? icon.readAll() : QByteArray();
}

TDesktopEntryResult AddSendToShortcut(const QString& program)
{
    // Built first, so an unusable path is refused before the disk is touched.
    const QByteArray entry = DesktopEntryText(program);
    if (entry.isEmpty()) return Failed(QStringLiteral("Chemin du programme inutilisable : ") + program);
    const QString folder = ApplicationsFolder();
    if (folder.isEmpty()) return Failed(QStringLiteral("Aucun dossier d'applications"));
    const QByteArray icon = KalvioIcon();
    if (!icon.isEmpty()) {
        // Without its icon the entry still opens the files: the failure is only told.
        const TDesktopEntryResult written = Write(IconPath(), icon);
        if (!written.ok) qWarning("%s", qPrintable(written.cause));
    }
    const TDesktopEntryResult written = Write(folder + u'/' + DesktopEntryName(program), entry);
    if (written.ok) RefreshMimeCache(folder);
    return written;
}

TDesktopEntryResult RemoveSendToShortcut(const QString& program)
{
    const QString folder = ApplicationsFolder();
    if (folder.isEmpty()) return {true, {}};
    QFile entry(folder + u'/' + DesktopEntryName(program));
    // A missing entry counts as success, so removing twice does no harm; the icon is left in
    // place.
    if (!entry.exists()) return {true, {}};
    if (!entry.remove()) return Failed(entry.fileName() + QStringLiteral(" : ") + entry.errorString());
    RefreshMimeCache(folder);
    return {true, {}};
}

} // namespace kalvio
