/*
 * ExecuteAction, scripts, ApplyText and LoadFromPrefs can all lead to Apply, which records the
 * command and runs its handlers; ExecuteAction alone first asks the two prepare handlers, and
 * either can stop it.
 */
#include "framework/nopeaction.h"

#include "framework/scriptprocedures.h"

namespace kalvio {

bool TNopeAction::RegisterInScript(TScriptProcedures& engine)
{
    if (ScriptName().isEmpty()) return false;
    // The lambda keeps this, so the action must outlive the engine's use of the procedure.
    return engine.AddProcedure(GetScriptDeclaration(), [this](const QVariantList&) { Apply(); });
}

void TNopeAction::ExecuteAction()
{
    if (OnPrepare && !OnPrepare()) return;
    if (InternalPrepare && !InternalPrepare()) return;
    Apply();
}

QString TNopeAction::GetScriptDeclaration() { return QStringLiteral("procedure ") + ScriptName() + QLatin1Char(';'); }

QString TNopeAction::GetSwitchSyntax() { return QLatin1Char('/') + Switch(); }

void TNopeAction::ResetAction()
{
    TAbstractAction::ResetAction();
    // Only the Internal handlers are cleared here, not OnPrepare, OnBeforeApply, OnAfterApply or
    // BeforeSave.
    InternalPrepare = {};
    InternalApply = {};
    InternalBeforeSave = {};
}

void TNopeAction::ApplyText(const QString&) { Apply(); }

void TNopeAction::Apply()
{
    // Built before the handlers run and held until the method ends.
    TMacroScope scope(Record(ScriptName() + QLatin1Char(';')));
    if (OnBeforeApply) OnBeforeApply();
    if (InternalApply) InternalApply();
    if (OnAfterApply) OnAfterApply();
}

bool TNopeAction::LoadFromPrefs(TBrezacPreferences&)
{
    try {
        if (ApplyWhenLoad()) Apply();
        return true;
    } catch (...) {
        return PrefsFailure(*this, "chargement");
    }
}

bool TNopeAction::SaveToPrefs(TBrezacPreferences&)
{
    try {
        if (BeforeSave) BeforeSave();
        if (InternalBeforeSave) InternalBeforeSave();
        return true;
    } catch (...) {
        return PrefsFailure(*this, "enregistrement");
    }
}

} // namespace kalvio
