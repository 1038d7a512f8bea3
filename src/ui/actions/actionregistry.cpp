/*
 * Keeps the actions in a vector in the order they were added, with a hash from id to position for
 * lookups. The key rule reads the vector in that order, so adding order decides who wins a shared
 * key. ApplyKeyRule belongs after the last Add, since an action added later would have no part in
 * the rule.
 */
#include "ui/actions/actionregistry.h"

#include "framework/abstractaction.h"

namespace kalvio {

void TActionRegistry::Add(const QString& id, TRegisteredAction entry)
{
    if (byId_.contains(id)) throw std::logic_error("two actions have the id " + id.toStdString());
    // The size before the push is the position the new entry is about to take. Positions stay
    // right when the vector grows.
    byId_.insert(id, entries_.size());
    entries_.push_back(std::move(entry));
}

const TRegisteredAction* TActionRegistry::Find(const QString& id) const
{
    // The pointer returned leads into the vector, so a later Add may invalidate it; do not keep it
    // across one.
    const auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : &entries_[*it];
}

TCustomAbstractAction* TActionRegistry::FindAction(const QString& id) const
{
    const TRegisteredAction* entry = Find(id);
    return entry ? entry->typed : nullptr;
}

QList<TKeyClash> TActionRegistry::ApplyKeyRule()
{
    QList<TDeclaredKeys> declared;
    // The rule needs the full list of declarations before any key is given out, hence two passes.
    // Both identify an action by its object name, which must be unique for the results to reach
    // the right one.
    for (const TRegisteredAction& entry : entries_)
        declared.append({entry.action->objectName(), entry.declaredKeys, entry.declaredSwitch});
    const TKeyOwners owners = AssignKeys(declared);
    for (TRegisteredAction& entry : entries_) {
        const QString id = entry.action->objectName();
        // The typed forms are added after the rule has decided, so the clashes returned speak only
        // of declared keys. A loser gets an empty list, which also removes shortcuts it had
        // before.
        entry.action->setShortcuts(WithTypedForms(owners.keys.value(id)));
        if (entry.typed) entry.typed->SetSwitch(owners.switches.value(id));
    }
    return owners.clashes;
}

} // namespace kalvio
