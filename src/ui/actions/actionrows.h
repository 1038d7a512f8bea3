// The rows of the main window's actions, one table per group. The order of the tables and of the
// rows inside them is the order in which the key rule hears them: the commands', then the
// window's, then the settings' (their declaration), then the list's.
#pragma once

#include "ui/actions/actionrow.h"

namespace kalvio {

// One per catalogue command the window shows: the command and its shortcuts.
const TActionRows& CommandActionRows();
// Interrupting, sorting, selecting and quitting.
const TActionRows& WindowActionRows();
// The list's own commands: files, folders and playlists opened and saved, the list kept.
const TActionRows& ListActionRows();
// The application's pages and windows: options, about, help, script; quitting, writing to us,
// the home page; the window's place.
const TActionRows& PageActionRows();

} // namespace kalvio
