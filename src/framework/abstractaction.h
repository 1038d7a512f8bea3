// The persistent typed actions: every command and setting of the program is an action with a
// caption, hint, shortcuts and image (for menus, buttons and the help window), a value, the name
// it is stored under in the preferences and called by in scripts, a command-line switch, and the
// line it writes into a macro being recorded.
#pragma once

#include <QAction>
#include <QStringList>

#include <functional>

namespace kalvio {

class TBrezacPreferences;
class TCustomBzActionList;
class TScriptProcedures;

// The macro being recorded (none when no macro is), and the flag set while a recorded action
// applies, so that what it applies in turn is not recorded too. Process-wide, main thread only.
QStringList* MacroTarget();
void SetMacroTarget(QStringList* target);
bool MacroBusy();
void SetMacroBusy(bool busy);

class TCustomAbstractAction : public QAction {
public:
    // The owner is the action's Qt parent, which destroys it.
    explicit TCustomAbstractAction(QObject* owner = nullptr);
    // An action made by an owning component: its id, its place in the list, category "internal".
    TCustomAbstractAction(const QString& internalId, TCustomBzActionList* list);
    ~TCustomAbstractAction() override;

    virtual bool RegisterInScript(TScriptProcedures& engine) = 0;
    virtual void ExecuteAction() = 0;
    virtual QString GetScriptDeclaration() = 0;
    virtual QString GetSwitchSyntax() = 0;
    // Clears the category, script name, shortcuts and every owner hook.
    virtual void ResetAction();
    virtual void ApplyText(const QString& text) = 0;
    virtual void Apply() = 0;
    virtual bool LoadFromPrefs(TBrezacPreferences& prefs) = 0;
    virtual bool SaveToPrefs(TBrezacPreferences& prefs) = 0;

    const QString& ScriptName() const { return scriptName_; }
    void SetScriptName(const QString& name) { scriptName_ = name; }
    const QString& Switch() const { return switch_; }
    void SetSwitch(const QString& name) { switch_ = name; }
    bool ApplyWhenLoad() const { return applyWhenLoad_; }
    void SetApplyWhenLoad(bool on) { applyWhenLoad_ = on; }
    const QStringList& Comments() const { return comments_; }
    void SetComments(const QStringList& lines) { comments_ = lines; }
    const QString& Variables() const { return variables_; }
    void SetVariables(const QString& names) { variables_ = names; }
    const QString& InternalId() const { return internalId_; }
    void SetInternalId(const QString& id) { internalId_ = id; }
    bool IncludePrefs() const { return includePrefs_; }
    void SetIncludePrefs(bool on) { includePrefs_ = on; }
    const QString& Category() const { return category_; }
    void SetCategory(const QString& category) { category_ = category; }

    // Caption and hint (the hint is the tool tip and the status tip).
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint);
    // The primary shortcut and the secondary ones (all reach the action).
    void SetShortCut(const QKeySequence& key);
    void SetSecondaryShortcuts(const QList<QKeySequence>& keys);
    QKeySequence ShortCut() const { return shortcut(); }
    QList<QKeySequence> SecondaryShortcuts() const;

    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    // Told the list and the new index when the image index changes while the action is listed.
    std::function<void(TCustomBzActionList*, int)> OnImageChanged;

    TCustomBzActionList* ActionList() const { return list_; }
    void SetActionList(TCustomBzActionList* list) { list_ = list; }

protected:
    // "    " + line into the macro when one is recorded, no recorded action is applying and the
    // action has a script name; the result says whether MacroBusy was set by this call.
    bool Record(const QString& line);
    // The variable names, their default stored first when there are none.
    const QString& VariablesOr(const QString& defaultNames);

private:
    QString scriptName_, switch_, variables_, internalId_, category_;
    QStringList comments_;
    bool applyWhenLoad_ = false;
    bool includePrefs_ = true;
    int imageIndex_ = -1;
    TCustomBzActionList* list_ = nullptr;
};

// Clears MacroBusy on leaving when the recording call set it.
class TMacroScope {
public:
    explicit TMacroScope(bool set) : set_(set) {}
    ~TMacroScope()
    {
        if (set_) SetMacroBusy(false);
    }
    TMacroScope(const TMacroScope&) = delete;
    TMacroScope& operator=(const TMacroScope&) = delete;

private:
    bool set_;
};

// The base of the actions the windows show: the platform action's caption, hint, shortcuts,
// visibility, enabled state, check mark and image come with it.
class TAbstractAction : public TCustomAbstractAction {
public:
    using TCustomAbstractAction::TCustomAbstractAction;
};

// Called from the catch block of a failed load or save: the failure is not shown (the action
// answers false) but its cause goes to the program's log with the action's name. Returns false.
bool PrefsFailure(const TCustomAbstractAction& action, const char* step);

// Text quoted for a script: single quotes around, each quote inside doubled.
QString ScriptQuoted(const QString& text);

} // namespace kalvio
