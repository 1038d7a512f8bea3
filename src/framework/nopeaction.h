// A command without value.
#pragma once

#include "framework/abstractaction.h"

namespace kalvio {

class TNopeAction : public TAbstractAction {
public:
    using TAbstractAction::TAbstractAction;

    std::function<bool()> OnPrepare; // false refuses
    std::function<void()> OnBeforeApply, OnAfterApply, BeforeSave;
    std::function<bool()> InternalPrepare;
    std::function<void()> InternalApply, InternalBeforeSave;

    bool RegisterInScript(TScriptProcedures& engine) override;
    void ExecuteAction() override;
    QString GetScriptDeclaration() override; // "procedure S;"
    QString GetSwitchSyntax() override;      // "/W"
    void ResetAction() override;
    void ApplyText(const QString& text) override; // the text is ignored
    // Records "S;" and keeps MacroBusy set while the handlers run.
    void Apply() override;
    bool LoadFromPrefs(TBrezacPreferences& prefs) override; // applies when ApplyWhenLoad
    bool SaveToPrefs(TBrezacPreferences& prefs) override;   // runs the before-save hooks, writes nothing
};

} // namespace kalvio
