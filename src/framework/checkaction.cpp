/*
 * Holds a true/false state with a caption, hint, image and set of apply hooks for each side.
 * Clicks, script calls and switches all arrive at SetChecked, which stores the state, offers it
 * for recording and calls Apply. Apply runs the hooks of the current side and ends in ShowState.
 * Loading from the preferences bypasses SetChecked, so it records nothing.
 */
#include "framework/checkaction.h"

#include <QSignalBlocker>

#include "framework/actiontext.h"
#include "framework/preferences.h"
#include "framework/scriptprocedures.h"

namespace kalvio {

// The platform action is checkable only to show the mark; the state is checked_.
TCheckAction::TCheckAction(QObject* owner) : TCustomAbstractAction(owner) { setCheckable(true); }

TCheckAction::TCheckAction(const QString& internalId, TCustomBzActionList* list)
    : TCustomAbstractAction(internalId, list)
{
    setCheckable(true);
}

void TCheckAction::ShowState()
{
    SetCaption(checked_ ? trueCaption_ : falseCaption_);
    SetHint(checked_ ? trueHint_ : falseHint_);
    SetImageIndex(checked_ ? trueImage_ : falseImage_);
    // The mark only mirrors checked_; with signals blocked, listeners do not take this update for
    // a user's change.
    const QSignalBlocker blocker(this);
    setChecked(checked_);
}

void TCheckAction::SetChecked(bool checked)
{
    // Stored first, because Apply chooses its hooks by this field.
    checked_ = checked;
    bool recording = false;
    // An action named "Grid" records "setGrid(True);" or "setGrid(False);".
    if (ScriptName() != QLatin1String("Script"))
        recording = Record(QStringLiteral("set") + ScriptName()
                           + (checked ? QStringLiteral("(True);") : QStringLiteral("(False);")));
    // Told whether the call was recorded, and kept alive until Apply has returned.
    TMacroScope scope(recording);
    Apply();
}

void TCheckAction::SetDefaultValue(bool value)
{
    default_ = value;
    checked_ = value;
    ShowState();
}

// This setter and the five after it follow one rule: a value for the side not showing is only
// stored, and appears when ShowState next runs for that side.
void TCheckAction::SetTrueCaption(const QString& text)
{
    trueCaption_ = text;
    if (checked_) SetCaption(text);
}
void TCheckAction::SetFalseCaption(const QString& text)
{
    falseCaption_ = text;
    if (!checked_) SetCaption(text);
}
void TCheckAction::SetTrueHint(const QString& text)
{
    trueHint_ = text;
    if (checked_) SetHint(text);
}
void TCheckAction::SetFalseHint(const QString& text)
{
    falseHint_ = text;
    if (!checked_) SetHint(text);
}
void TCheckAction::SetTrueImageIndex(int index)
{
    trueImage_ = index;
    if (checked_) SetImageIndex(index);
}
void TCheckAction::SetFalseImageIndex(int index)
{
    falseImage_ = index;
    if (!checked_) SetImageIndex(index);
}

bool TCheckAction::RegisterInScript(TScriptProcedures& engine)
{
    // For "Grid" this declares setGrid, which takes the state, and Grid, which toggles it. If the
    // first is refused the second is not tried. Both callbacks hold this action's address, so it
    // must outlive any script run that can call them.
    if (ScriptName().isEmpty()) return false;
    if (!engine.AddProcedure(QStringLiteral("procedure set%1(const aBoolean:Boolean);").arg(ScriptName()),
                             [this](const QVariantList& a) { SetChecked(a.value(0).toBool()); }))
        return false;
    return engine.AddProcedure(QStringLiteral("procedure %1;").arg(ScriptName()),
                               [this](const QVariantList&) { Toggle(); });
}

// The platform has flipped its mark before telling; the mark goes back to the state before the
// prepare steps run, so that a refusal leaves everything as it was.
void TCheckAction::ExecuteAction()
{
    {
        // The inner block ends the signal blocking before the prepare steps run.
        const QSignalBlocker blocker(this);
        setChecked(checked_);
    }
    // An empty hook counts as consent, and a refusal by OnPrepare keeps InternalPrepare from being
    // called.
    if (OnPrepare && !OnPrepare()) return;
    if (InternalPrepare && !InternalPrepare()) return;
    Toggle();
}

QString TCheckAction::GetScriptDeclaration()
{
    return QStringLiteral("procedure set%1(const %2:Boolean);\r\nprocedure %1;")
        .arg(ScriptName(), VariablesOr(QStringLiteral("fisTrue")));
}

QString TCheckAction::GetSwitchSyntax() { return QStringLiteral("/%1 +%1 -%1").arg(Switch()); }

void TCheckAction::ResetAction()
{
    // Only the Internal hooks are emptied here; OnPrepare, the other public hooks and the state
    // are not touched by these lines.
    TCustomAbstractAction::ResetAction();
    InternalPrepare = {};
    InternalDefault = {};
    InternalBeforeSave = {};
    InternalTrueApply = {};
    InternalFalseApply = {};
}

void TCheckAction::ApplyText(const QString& text) { SetChecked(SwitchBoolean(text)); }

void TCheckAction::Apply()
{
    if (checked_) {
        if (OnBeforeTrueApply) OnBeforeTrueApply();
        if (InternalTrueApply) InternalTrueApply();
        if (OnAfterTrueApply) OnAfterTrueApply();
    } else {
        if (OnBeforeFalseApply) OnBeforeFalseApply();
        if (InternalFalseApply) InternalFalseApply();
        if (OnAfterFalseApply) OnAfterFalseApply();
    }
    // Comes last and reads checked_ again, so a state that a hook has stored meanwhile is the one
    // displayed.
    ShowState();
}

bool TCheckAction::LoadFromPrefs(TBrezacPreferences& prefs)
{
    try {
        // Both hooks may change default_ in place, InternalDefault having the last word; the
        // result is what ReadBool receives as its default.
        if (OnDefault) OnDefault(default_);
        if (InternalDefault) InternalDefault(default_);
        checked_ = prefs.ReadBool(ScriptName(), default_);
        ShowState();
        // Calls Apply directly, so that loading a saved state is not recorded as a script command.
        if (ApplyWhenLoad()) Apply();
        return true;
    } catch (...) {
        return PrefsFailure(*this, "chargement");
    }
}

bool TCheckAction::SaveToPrefs(TBrezacPreferences& prefs)
{
    try {
        // The hooks work on a copy: they may change what is written without changing the action's
        // state.
        bool value = checked_;
        if (BeforeSave) BeforeSave(value);
        if (InternalBeforeSave) InternalBeforeSave(value);
        return prefs.WriteBool(ScriptName(), value);
    } catch (...) {
        return PrefsFailure(*this, "enregistrement");
    }
}

} // namespace kalvio
