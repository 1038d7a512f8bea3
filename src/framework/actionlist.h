// Lists of actions: the list loads and saves its persistent actions, finds an owned action by
// its id, and declares them to a script engine; the action component owns its actions.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;

namespace kalvio {

class TBrezacPreferences;
class TCustomAbstractAction;
class TScriptProcedures;
class TBzScript;
class TBzSwitch;

class TCustomBzActionList : public QObject {
public:
    explicit TCustomBzActionList(QObject* parent = nullptr);
    ~TCustomBzActionList() override;

    // Told after the actions have loaded (saved); false makes the whole load (save) false.
    std::function<bool(TBrezacPreferences&)> OnLoadFromPrefs, OnSaveToPrefs;

    // Actions in list order; an action joins one list at a time.
    void AddAction(QAction* action);
    void RemoveAction(QAction* action);
    const QList<QAction*>& Actions() const { return actions_; }

    // Each persistent action included in the preferences loads (saves) in list order; a false
    // one makes the result false and the others still run.
    bool LoadAllFromPrefs(TBrezacPreferences& prefs);
    bool SaveAllToPrefs(TBrezacPreferences& prefs);
    // The first persistent action with exactly that id, or none.
    TCustomAbstractAction* FindByInternalId(const QString& id) const;
    // Each persistent action declares its script procedures, in list order.
    void RegisterAllInScript(TScriptProcedures& engine);

private:
    QList<QAction*> actions_;
};

// The action list of a window: bound to a script engine, its actions declare their procedures
// at each compilation (after the declarations of whatever was bound before); bound to a switch
// dispatcher, they answer to their switches.
class TBzActionList : public TCustomBzActionList {
public:
    using TCustomBzActionList::TCustomBzActionList;
    ~TBzActionList() override;

    TBzScript* ScriptEngine() const;
    void SetScriptEngine(TBzScript* engine);
    TBzSwitch* Switch() const;
    void SetSwitch(TBzSwitch* dispatcher);

private:
    QPointer<TBzScript> engine_;
    std::function<void(TBzScript&)> previousCompile_;
    QPointer<TBzSwitch> switch_;
};

// A component that owns the actions it makes (the commands of a file manager, of the application
// pages …). The derived class calls Build from its constructor: its actions are made with their
// ids in this list, initialised (names, shortcuts, captions, defaults) and bound to its own code
// through the owner hooks. Events posted to it reach HandleMessage.
class TBzActionComponent : public TCustomBzActionList {
public:
    using TCustomBzActionList::TCustomBzActionList;

protected:
    virtual void HandleMessage(QEvent* event);
    virtual void BindActions() {}
    virtual void CreateActions() {}
    // Looks each action up by id (for actions made elsewhere and handed to the component).
    virtual void FindActions() {}
    virtual void InitActions() {}
    // CreateActions, InitActions, BindActions.
    void Build();

    void customEvent(QEvent* event) override { HandleMessage(event); }
};

} // namespace kalvio
