// The actions that hold a value: what they share, whatever the type.
#pragma once

#include "framework/abstractaction.h"
#include "framework/scriptprocedures.h"

namespace kalvio {

template <class T> class TValueAction : public TAbstractAction {
public:
    using TAbstractAction::TAbstractAction;

    using TPrepareEvent = std::function<bool(T& value)>; // false refuses
    using TChangeEvent = std::function<void(T& value)>;
    using TApplyEvent = std::function<void(const T& value)>;

    // Published events.
    TPrepareEvent OnPrepare;
    TChangeEvent OnDefault, BeforeSave;
    TApplyEvent OnBeforeApply, OnAfterApply;
    // Hooks of an owning component.
    TPrepareEvent InternalPrepare;
    TChangeEvent InternalDefault, InternalBeforeSave;
    TApplyEvent InternalApply;

    const T& Value() const { return value_; }
    const T& DefaultValue() const { return default_; }
    // The default is also the value until the preferences are loaded; nothing is applied.
    void SetDefaultValue(const T& value)
    {
        default_ = value;
        value_ = value;
    }

    // Stores the value without applying or recording it.
    void StoreValue(const T& value) { value_ = value; }

    // Stores the value, records its macro line (see Record), then applies it.
    virtual void SetValue(const T& value)
    {
        value_ = value;
        TMacroScope scope(Record(ScriptName() + MacroArguments(value_)));
        Apply();
    }

    // Each handler is given the value as it stands when it is called: the owner's hook may
    // keep another one (a clamped or refused setting) that the later handler then shows.
    void Apply() override
    {
        if (OnBeforeApply) OnBeforeApply(T(value_));
        if (InternalApply) InternalApply(T(value_));
        if (OnAfterApply) OnAfterApply(T(value_));
    }

    // Menus, buttons and shortcuts: the prepare steps supply the value (or refuse).
    void ExecuteAction() override
    {
        if (!OnPrepare && !InternalPrepare) return;
        T value{};
        if (OnPrepare && !OnPrepare(value)) return;
        if (InternalPrepare && !InternalPrepare(value)) return;
        SetValue(value);
    }

    bool LoadFromPrefs(TBrezacPreferences& prefs) override
    {
        try {
            if (OnDefault) OnDefault(default_);
            if (InternalDefault) InternalDefault(default_);
            value_ = ReadValue(prefs, ScriptName(), default_);
            if (ApplyWhenLoad()) Apply();
            return true;
        } catch (...) {
            return PrefsFailure(*this, "chargement");
        }
    }

    bool SaveToPrefs(TBrezacPreferences& prefs) override
    {
        try {
            if (BeforeSave) BeforeSave(value_);
            if (InternalBeforeSave) InternalBeforeSave(value_);
            return WriteValue(prefs, ScriptName(), value_);
        } catch (...) {
            return PrefsFailure(*this, "enregistrement");
        }
    }

    void ResetAction() override
    {
        TAbstractAction::ResetAction();
        InternalPrepare = {};
        InternalDefault = {};
        InternalBeforeSave = {};
        InternalApply = {};
    }

    bool RegisterInScript(TScriptProcedures& engine) override
    {
        if (ScriptName().isEmpty()) return false;
        return engine.AddProcedure(ScriptProcedure(),
                                   [this](const QVariantList& arguments) { SetValue(FromScript(arguments)); });
    }

protected:
    // What follows the script name in a macro line: "(…);".
    virtual QString MacroArguments(const T& value) const = 0;
    virtual T ReadValue(TBrezacPreferences& prefs, const QString& name, const T& def) = 0;
    virtual bool WriteValue(TBrezacPreferences& prefs, const QString& name, const T& value) = 0;
    // The value from the arguments of the script procedure.
    virtual T FromScript(const QVariantList& arguments) const = 0;
    // The declaration the script engine binds to SetValue.
    virtual QString ScriptProcedure() { return GetScriptDeclaration(); }

    T value_{};
    T default_{};
};

} // namespace kalvio
