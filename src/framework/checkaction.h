// A two-state action whose value is Checked. Its caption, hint and image follow the state.
#pragma once

#include "framework/abstractaction.h"

namespace kalvio {

class TCheckAction : public TCustomAbstractAction {
public:
    explicit TCheckAction(QObject* owner = nullptr);
    TCheckAction(const QString& internalId, TCustomBzActionList* list);

    std::function<void()> OnBeforeTrueApply, OnAfterTrueApply, OnBeforeFalseApply, OnAfterFalseApply;
    std::function<bool()> OnPrepare; // false refuses
    std::function<void(bool&)> OnDefault, BeforeSave;
    std::function<bool()> InternalPrepare;
    std::function<void(bool&)> InternalDefault, InternalBeforeSave;
    std::function<void()> InternalTrueApply, InternalFalseApply;

    bool Checked() const { return checked_; }
    // Sets the state, records "setS(True);" (not for the action "Script") and always applies,
    // changed or not.
    void SetChecked(bool checked);
    void Toggle() { SetChecked(!checked_); }
    // Sets the state without applying or recording it; caption, hint and image follow.
    void StoreChecked(bool checked)
    {
        checked_ = checked;
        ShowState();
    }

    bool DefaultValue() const { return default_; }
    // Also the state (not applied), with the caption, hint and image of that state.
    void SetDefaultValue(bool value);

    void SetTrueCaption(const QString& text);
    void SetFalseCaption(const QString& text);
    void SetTrueHint(const QString& text);
    void SetFalseHint(const QString& text);
    void SetTrueImageIndex(int index);
    void SetFalseImageIndex(int index);
    const QString& TrueCaption() const { return trueCaption_; }
    const QString& FalseCaption() const { return falseCaption_; }
    const QString& TrueHint() const { return trueHint_; }
    const QString& FalseHint() const { return falseHint_; }
    int TrueImageIndex() const { return trueImage_; }
    int FalseImageIndex() const { return falseImage_; }

    bool RegisterInScript(TScriptProcedures& engine) override;
    void ExecuteAction() override;
    QString GetScriptDeclaration() override; // "procedure setS(const V:Boolean);" CR LF "procedure S;"
    QString GetSwitchSyntax() override;      // "/W +W -W"
    void ResetAction() override;
    void ApplyText(const QString& text) override;
    void Apply() override;
    bool LoadFromPrefs(TBrezacPreferences& prefs) override;
    bool SaveToPrefs(TBrezacPreferences& prefs) override;

private:
    // Caption, hint, image and check mark of the current state.
    void ShowState();

    bool checked_ = false;
    bool default_ = false;
    QString trueCaption_, falseCaption_, trueHint_, falseHint_;
    int trueImage_ = -1, falseImage_ = -1;
};

} // namespace kalvio
