// TActionObjet: a persistent action in a TObjetListBox, shown and sorted by its script name,
// its shortcut or its switch; and the three sort orders of the actions.
#pragma once

#include <QPointer>

#include <array>

#include "framework/abstractaction.h"
#include "framework/listobjet.h"

namespace kalvio {

// "alpha", "raccourci" and "switch", in this order.
const std::array<TSortIndex, 3>& ActionSortIndexes();

class TActionObjet : public TAbstractListObjet {
public:
    explicit TActionObjet(TCustomAbstractAction* action);

    // None once the action is gone.
    TCustomAbstractAction* Action() const { return action_; }
    // "raccourci": the shortcut's text ("zzz" without one) then the script name; "switch": the
    // switch ("zzz" without one) then the script name.
    QString SortKey(const TSortIndex& index) const override;

private:
    QPointer<TCustomAbstractAction> action_;
};

// The text of the action's shortcut as menus show it; empty without one.
QString ShortcutText(const TCustomAbstractAction& action);

} // namespace kalvio
