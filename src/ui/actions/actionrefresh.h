// Which of the window's actions are visible and enabled, from the list and the displayed file:
// "permanent" always, "open" as it stands, "internal" untouched, every other category only while
// the list has files. An action that runs a catalogue command is then filtered by the command: its
// own condition disables it (a program that is not configured); for the displayed file its file
// condition decides visible and enabled; for the selection (all files) it is enabled when the
// condition enables at least one selected (listed) file.
#pragma once

#include "files/entrypool.h"

namespace kalvio {

class TActionRegistry;
class TCommandEngine;
class TCustomFichierListBox2;

void RefreshActions(const TActionRegistry& registry, const TCustomFichierListBox2& list, const TFichierPtr& displayed,
                    TCommandEngine& engine);

} // namespace kalvio
