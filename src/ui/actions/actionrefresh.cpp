/*
 * Recomputes the visible and enabled state of the registered actions in one pass, without
 * remembering anything between calls except what the actions themselves hold. RefreshActions first
 * settles a state from the category and from whether the list has files. CommandState then
 * replaces that state for a visible action that runs a command, asking FileCondition about the
 * displayed file or the listed ones. The result is written to the action last.
 */
#include "ui/actions/actionrefresh.h"

#include <QAction>

#include "commands/commandclasses.h"
#include "files/filelist.h"
#include "ui/actions/actionregistry.h"

namespace kalvio {

namespace {

struct TState {
    bool visible = false, enabled = false;
};

// Without an entry both flags stay false, so a command on a single file is hidden as well as
// disabled while no file is displayed.
TState FileCondition(tCustomCmd& command, const TFichierPtr& entry)
{
    TState s;
    if (entry) command.CheckFile(entry.get(), s.visible, s.enabled);
    return s;
}

// The command's say on an action the category shows.
TState CommandState(tCustomCmd& command, const TCustomFichierListBox2& list, const TFichierPtr& displayed,
                    TCommandEngine& engine)
{
    // Starts visible but disabled. Only fnSingle can hide the action, since the loop below takes
    // just the enabled flag of each file.
    TState s{true, false};
    switch (command.Nombre) {
    case fnNone: s.enabled = true; break;
    case fnSingle: s = FileCondition(command, displayed); break;
    case fnSelect:
    case fnAll:
        // Stops at the first file that enables the command: with three files selected and the
        // second one suitable, the third is not checked. An empty selection leaves the action
        // disabled.
        for (int i = 0; i < list.Count() && !s.enabled; ++i)
            if (command.Nombre == fnAll || list.Selected(i))
                s.enabled = FileCondition(command, list.EntryAt(i)).enabled;
        break;
    }
    // The command's own condition can only take the enabled state away, and is asked only when the
    // files have granted it.
    if (s.enabled && !command.CheckCommand(engine)) s.enabled = false;
    return s;
}

} // namespace

void RefreshActions(const TActionRegistry& registry, const TCustomFichierListBox2& list, const TFichierPtr& displayed,
                    TCommandEngine& engine)
{
    const bool listed = list.Count() > 0;
    for (const TRegisteredAction& entry : registry.Entries()) {
        // The current visibility is read first because the "open" category keeps it; the other
        // cases overwrite it or leave the action alone.
        TState s{entry.action->isVisible(), false};
        switch (entry.category) {
        case TActionCategory::Internal: continue;
        case TActionCategory::Permanent: s.visible = true; break;
        case TActionCategory::Open: break;
        default: s.visible = listed; break;
        }
        s.enabled = s.visible;
        // With an empty list the command is not consulted, so a permanent action that runs one
        // stays visible and enabled.
        if (entry.command && listed && s.visible) s = CommandState(*entry.command, list, displayed, engine);
        entry.action->setVisible(s.visible);
        entry.action->setEnabled(s.enabled);
    }
}

} // namespace kalvio
