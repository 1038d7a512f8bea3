// The categories of the main window's actions: they decide when the window shows an action.
// "permanent" always, "open" as the action itself says, "internal" outside the window's refresh
// (the list's and the pages' own actions), every other only while the list has files.
#pragma once

#include <QString>

namespace kalvio {

enum class TActionCategory {
    Permanent,
    Open,
    Multi,
    Mono,
    Liste,
    Tri,
    Naviguer,
    Scenes,
    Renommer,
    Interface,
    Incrust,
    Formats,
    DV,
    Dossiers,
    Internal,
};

// The category's name as the help window and the scripts' documentation show it ("multi").
QString CategoryText(TActionCategory category);

} // namespace kalvio
