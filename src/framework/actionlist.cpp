/*
 * Keeps actions in order and runs loading, saving and script registration over them. Membership is
 * recorded on both sides, in the list and in the persistent action's own pointer, so that either
 * may be destroyed first. The window list also hooks itself into a script engine's OnCompile and a
 * switch dispatcher, and unhooks on destruction.
 */
#include "framework/actionlist.h"

#include <QAction>
#include <QEvent>

#include "commands/commandclasses.h"
#include "framework/abstractaction.h"
#include "framework/bzscript.h"
#include "framework/bzswitch.h"

namespace kalvio {

TCustomBzActionList::TCustomBzActionList(QObject* parent) : QObject(parent) {}

TCustomBzActionList::~TCustomBzActionList()
{
    // Runs before QObject deletes the child actions, whose destructors would otherwise call back
    // into this list.
    for (QAction* action : actions_)
        if (auto* a = dynamic_cast<TCustomAbstractAction*>(action)) a->SetActionList(nullptr);
}

void TCustomBzActionList::AddAction(QAction* action)
{
    if (!action || actions_.contains(action)) return;
    auto* persistent = dynamic_cast<TCustomAbstractAction*>(action);
    if (persistent) {
        // Leaving the old list first keeps the action in one list only, as it has a single list
        // pointer.
        if (TCustomBzActionList* old = persistent->ActionList(); old && old != this) old->RemoveAction(action);
        persistent->SetActionList(this);
    }
    actions_.append(action);
}

void TCustomBzActionList::RemoveAction(QAction* action)
{
    if (!actions_.removeOne(action)) return;
    if (auto* a = dynamic_cast<TCustomAbstractAction*>(action); a && a->ActionList() == this) a->SetActionList(nullptr);
}

bool TCustomBzActionList::LoadAllFromPrefs(TBrezacPreferences& prefs)
{
    bool ok = true;
    try {
        // Iterates over a copy, so a handler that adds to or removes from the list does not
        // disturb the loop. A false result lets the next action run, but an exception ends the
        // loop and skips OnLoadFromPrefs.
        for (QAction* action : QList<QAction*>(actions_)) {
            auto* a = dynamic_cast<TCustomAbstractAction*>(action);
            if (a && a->IncludePrefs() && !a->LoadFromPrefs(prefs)) ok = false;
        }
        if (OnLoadFromPrefs && !OnLoadFromPrefs(prefs)) ok = false;
    } catch (...) {
        // An owner's handler failed: the load goes on reporting false, its cause logged.
        qWarning("kalvio: chargement des préférences : %s", qUtf8Printable(CurrentFailureCause()));
        ok = false;
    }
    return ok;
}

bool TCustomBzActionList::SaveAllToPrefs(TBrezacPreferences& prefs)
{
    bool ok = true;
    try {
        for (QAction* action : QList<QAction*>(actions_)) {
            auto* a = dynamic_cast<TCustomAbstractAction*>(action);
            if (a && a->IncludePrefs() && !a->SaveToPrefs(prefs)) ok = false;
        }
        if (OnSaveToPrefs && !OnSaveToPrefs(prefs)) ok = false;
    } catch (...) {
        qWarning("kalvio: enregistrement des préférences : %s", qUtf8Printable(CurrentFailureCause()));
        ok = false;
    }
    return ok;
}

TCustomAbstractAction* TCustomBzActionList::FindByInternalId(const QString& id) const
{
    for (QAction* action : actions_)
        if (auto* a = dynamic_cast<TCustomAbstractAction*>(action); a && a->InternalId() == id) return a;
    return nullptr;
}

void TCustomBzActionList::RegisterAllInScript(TScriptProcedures& engine)
{
    for (QAction* action : QList<QAction*>(actions_))
        if (auto* a = dynamic_cast<TCustomAbstractAction*>(action)) a->RegisterInScript(engine);
}

TBzActionList::~TBzActionList()
{
    // The OnCompile lambda captures this, so the engine must get its earlier handler back before
    // the list goes.
    SetScriptEngine(nullptr);
    SetSwitch(nullptr);
}

TBzScript* TBzActionList::ScriptEngine() const { return engine_; }
TBzSwitch* TBzActionList::Switch() const { return switch_; }

void TBzActionList::SetScriptEngine(TBzScript* engine)
{
    // Binding the same engine again would save our own lambda as the previous handler and declare
    // the procedures twice.
    if (engine == engine_) return;
    // engine_ is a QPointer: an engine already destroyed reads as null and nothing is restored.
    if (engine_) engine_->OnCompile = previousCompile_;
    previousCompile_ = {};
    engine_ = engine;
    if (!engine) return;
    previousCompile_ = engine->OnCompile;
    engine->OnCompile = [this, previous = previousCompile_](TBzScript& e) {
        if (previous) previous(e);
        RegisterAllInScript(e);
    };
}

void TBzActionList::SetSwitch(TBzSwitch* dispatcher)
{
    if (dispatcher == switch_) return;
    if (switch_) switch_->RemoveList(this);
    switch_ = dispatcher;
    if (dispatcher) dispatcher->AddList(this);
}

// The qualified call matters: an unqualified customEvent would dispatch back to HandleMessage
// without end.
void TBzActionComponent::HandleMessage(QEvent* event) { QObject::customEvent(event); }

// Called from the derived constructor, so the virtual steps reach that class's overrides but not
// those of a class derived further.
void TBzActionComponent::Build()
{
    CreateActions();
    InitActions();
    BindActions();
}

} // namespace kalvio
