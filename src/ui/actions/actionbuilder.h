// Makes the rows into the window's actions: one maker per kind of action, each action put into
// its list and registered with what it declared. The key rule runs once every row is built.
#pragma once

#include "ui/actions/actionrow.h"

namespace kalvio {

class TActionRegistry;
class TBzActionList;
class TCustomAbstractAction;
class TSettingActions;
class TdmAction;

class TActionBuilder {
public:
    TActionBuilder(TActionRegistry& registry, TdmAction& catalogue) : registry_(registry), catalogue_(catalogue) {}

    // Every row of the table into `list`, in order. A command row whose command the catalogue
    // does not hold throws.
    void Build(const TActionRows& rows, TBzActionList& list);
    TCustomAbstractAction& Build(const TActionRow& row, TBzActionList& list);
    // The settings' actions, made by their own component, registered with their declarations.
    void Register(TSettingActions& settings);

private:
    TActionRegistry& registry_;
    TdmAction& catalogue_;
};

} // namespace kalvio
