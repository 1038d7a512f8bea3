// What declares one action of the main window: a row of data, written with designated
// initialisers in the table of its group. The window's code never makes an action by hand: the
// builder makes every row into its action, and the key rule decides which row owns a shortcut
// or a switch that two rows declare.
#pragma once

#include <QKeySequence>
#include <QList>

#include "files/actioncategory.h"

namespace kalvio {

// The action's type, as the script engine, the switches and the preferences see it.
enum class TActionKind { None, Check, Integer, Float, Text, Strings, Boolean, Rect };

struct TActionRow {
    const char* id;                       // also the action's object name and internal id
    TActionKind kind = TActionKind::None; // a command row's kind comes from its command's value
    TActionCategory category = TActionCategory::Internal;
    const char* caption = "";          // a check action's caption while checked
    const char* uncheckedCaption = ""; // a check action's caption while unchecked
    const char* hint = nullptr;        // none: the caption
    const char* uncheckedHint = nullptr;
    const char* script = ""; // the script and preferences name
    const char* switchName = "";
    QList<QKeySequence> keys; // as declared: the key rule decides which it keeps
    const char* icon = "";    // a freedesktop icon name
    // A catalogue command's script name: the action runs that command, and its caption, hint,
    // script name and switch are the command's.
    const char* command = nullptr;
    bool saved = true;        // kept with the preferences
    bool applyAtLoad = false; // applied when the preferences are loaded (else only read)
};

// The list of a group of rows, in declaration order.
using TActionRows = QList<TActionRow>;

} // namespace kalvio
