// The main window's command actions: one per catalogue command, named and keyed as the menus
// show them; applying one runs its command on the list (its value, when it takes one, asked by
// the prepare step).
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

#include "commands/catalogue.h"

namespace kalvio {

class TCustomAbstractAction;
class TBzActionList;

struct TCommandActionRow {
    const char* actionName;
    const char* scriptName;
    const char* menu; // the main menu that shows it; empty for none
    const char* category;
    QList<QKeySequence> shortcuts;
};

const QList<TCommandActionRow>& CommandActionTable();

// Makes the command actions into `list`. `run` starts a command with its parameter lines;
// `ask` supplies a value (none: cancelled).
using TRunCommand = std::function<void(tCustomCmd* command, const QStringList& params)>;
using TAskValue = std::function<std::optional<QString>(const QString& caption, TActionValue kind)>;
void CreateCommandActions(TBzActionList& list, TdmAction& catalogue, TRunCommand run, TAskValue ask);

// The catalogue command an action runs ("ccRenommer" runs "Renommer"), or none.
tCustomCmd* CommandOfAction(const TCustomAbstractAction& action, TdmAction& catalogue);

} // namespace kalvio
