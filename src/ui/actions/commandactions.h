// The command actions bound to the command engine: applying one runs its catalogue command on the
// list, with its value as the parameter line when it takes one; the value comes from the dialog
// service when the user runs the action, from its argument in scripts and switches.
#pragma once

#include <functional>

#include <QStringList>

namespace kalvio {

class TActionRegistry;
class TDialogService;
class tCustomCmd;

using TRunCommand = std::function<void(tCustomCmd* command, const QStringList& params)>;

void BindCommandActions(const TActionRegistry& registry, TDialogService& dialogs, const TRunCommand& run);

} // namespace kalvio
