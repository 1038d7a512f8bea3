/*
 * Gives each typed action that runs a catalogue command a handler that calls `run` with that
 * command and its parameters. The action's class decides the parameters: none for a plain action,
 * otherwise one string made from its value. Registration must come first, because only the entries
 * present at the call are bound.
 */
#include "ui/actions/commandactions.h"

#include "commands/catalogue.h"
#include "commands/shellservices.h"
#include "framework/nopeaction.h"
#include "framework/valueactions.h"
#include "ui/actions/actionregistry.h"

namespace kalvio {

void BindCommandActions(const TActionRegistry& registry, const TRunCommand& run)
{
    for (const TRegisteredAction& entry : registry.Entries()) {
        // Menu items have no typed action and are skipped here.
        if (!entry.command || !entry.typed) continue;
        // The handlers copy `run` but hold the command by pointer, so the catalogue's command must
        // outlive the action. An integer action applied with 5 runs its command with the single
        // parameter "5".
        tCustomCmd* command = entry.command;
        if (auto* a = dynamic_cast<TNopeAction*>(entry.action))
            a->InternalApply = [run, command] { run(command, {}); };
        else if (auto* d = dynamic_cast<TDoubleAction*>(entry.action))
            d->InternalApply = [run, command](const double& value) { run(command, {FloatParameter(value)}); };
        else if (auto* i = dynamic_cast<TIntegerAction*>(entry.action))
            i->InternalApply = [run, command](const int& value) { run(command, {QString::number(value)}); };
        else if (auto* t = dynamic_cast<TWidestringAction*>(entry.action))
            t->InternalApply = [run, command](const QString& value) { run(command, {value}); };
    }
}

} // namespace kalvio
