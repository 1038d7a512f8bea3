// The main window's actions by id: what each one declared (its row's keys and switch, kept for the
// help window even when the key rule gave them to another action), its category for the window's
// refresh, the catalogue command it runs. Lookups by an id that names no action, or with the
// wrong type, throw: a misspelt id fails at once, not as a silent null.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <stdexcept>
#include <vector>

#include "files/actioncategory.h"
#include "ui/actions/keyrule.h"

class QAction;

namespace kalvio {

class TCustomAbstractAction;
class tCustomCmd;

struct TRegisteredAction {
    QAction* action = nullptr;              // a persistent action, or a menu item that runs a command
    TCustomAbstractAction* typed = nullptr; // null for a menu item
    TActionCategory category = TActionCategory::Internal;
    QList<QKeySequence> declaredKeys;
    QString declaredSwitch;
    tCustomCmd* command = nullptr; // the catalogue command it runs, if any
};

class TActionRegistry {
public:
    void Add(const QString& id, TRegisteredAction entry);

    // In the order they were added, which is the key rule's.
    const std::vector<TRegisteredAction>& Entries() const { return entries_; }
    const TRegisteredAction* Find(const QString& id) const;
    TCustomAbstractAction* FindAction(const QString& id) const;

    template <class A> A& Get(const QString& id) const
    {
        const TRegisteredAction* entry = Find(id);
        if (!entry) throw std::logic_error("no action has the id " + id.toStdString());
        auto* typed = dynamic_cast<A*>(entry->action);
        if (!typed) throw std::logic_error("the action " + id.toStdString() + " is not of the type asked");
        return *typed;
    }

    // Gives each action the keys and the switch the rule leaves it; returns the clashes.
    QList<TKeyClash> ApplyKeyRule();

private:
    std::vector<TRegisteredAction> entries_;
    QHash<QString, size_t> byId_;
};

} // namespace kalvio
