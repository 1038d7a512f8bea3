// The program's place in the desktop's "Ouvrir avec" menus: a desktop entry in the user's
// applications folder that opens AVI files with this very program, and the program's icon in
// the user's icon theme. A user entry hides an installed entry of the same name; removing it
// gives the installed one back.
#pragma once

#include <QByteArray>
#include <QString>

namespace kalvio {

// The entry's file name for that program: its file name without extension + ".desktop".
QString DesktopEntryName(const QString& program);
// The program's absolute path as one argument of an entry's Exec line: in double quotes, `"`,
// `` ` ``, `$` and `\` escaped, then `\` and `%` escaped again as the value's own syntax wants.
QString DesktopExecArgument(const QString& program);
// The entry's text: Exec=<the quoted program> %F, the AVI MIME types, Icon=kalvio.
// Empty when the path cannot stand in an entry (a line break or another control character).
QByteArray DesktopEntryText(const QString& program);
// The icon's SVG text.
QByteArray KalvioIcon();

struct TDesktopEntryResult {
    bool ok = false;
    QString cause; // why it failed
};

// Writes the entry (complete or not at all) into the user's applications folder and the icon
// into the user's hicolor theme, then refreshes the desktop's MIME cache of that folder when
// update-desktop-database is there. Disk work: not on the window's thread.
TDesktopEntryResult AddSendToShortcut(const QString& program);
// Deletes the entry; nothing to do when there is none.
TDesktopEntryResult RemoveSendToShortcut(const QString& program);

} // namespace kalvio
