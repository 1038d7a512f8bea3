// The command actions bound to the command engine: applying one runs its catalogue command on the
// list, with its value as the parameter line when it takes one. The value comes from the action's
// dialog when the user runs it (ui/dialogs/valuedialogs.h binds those), from its argument in
// scripts and switches.
#pragma once

#include <functional>

#include <QStringList>

namespace kalvio {

class TActionRegistry;
class tCustomCmd;

using TRunCommand = std::function<void(tCustomCmd* command, const QStringList& params)>;

void BindCommandActions(const TActionRegistry& registry, const TRunCommand& run);

} // namespace kalvio
