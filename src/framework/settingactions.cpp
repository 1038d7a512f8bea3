#include "framework/settingactions.h"

#include "framework/checkaction.h"
#include "framework/preferences.h"
#include "framework/settingtable.h"
#include "framework/valueactions.h"

namespace kalvio {

namespace {

template <class Action, class T>
void BindValue(Action* action, TSettings& settings, const TSettingValues& defaults, const TSettingField<T>& f)
{
    action->InternalDefault = [&defaults, f](T& value) { value = defaults.*f.member; };
    action->InternalApply = [action, &settings, f](const T& value) {
        (settings.*f.set)(value);
        action->StoreValue((settings.*f.get)());
    };
    action->InternalBeforeSave = [&settings, f](T& value) { value = (settings.*f.get)(); };
}

void BindCheck(TCheckAction* action, TSettings& settings, const TSettingValues& defaults, const TSettingField<bool>& f)
{
    action->InternalDefault = [&defaults, f](bool& value) { value = defaults.*f.member; };
    auto apply = [action, &settings, f] {
        (settings.*f.set)(action->Checked());
        action->StoreChecked((settings.*f.get)());
    };
    action->InternalTrueApply = apply;
    action->InternalFalseApply = apply;
    action->InternalBeforeSave = [&settings, f](bool& value) { value = (settings.*f.get)(); };
}

} // namespace

TSettingActions::TSettingActions(TSettings& settings, QObject* parent)
    : TBzActionComponent(parent), settings_(settings), defaults_(DefaultSettingValues())
{
    Build();
}

void TSettingActions::CreateActions()
{
    for (const TSettingActionRow& row : SettingActionTable()) {
        switch (row.kind) {
        case TSettingKind::Check: new TCheckAction(row.actionName, this); break;
        case TSettingKind::Boolean: new TBooleanAction(row.actionName, this); break;
        case TSettingKind::Integer: new TIntegerAction(row.actionName, this); break;
        case TSettingKind::Text: new TWidestringAction(row.actionName, this); break;
        case TSettingKind::Font: new TFontAction(row.actionName, this); break;
        }
    }
}

void TSettingActions::InitActions()
{
    for (const TSettingActionRow& row : SettingActionTable()) {
        TCustomAbstractAction* a = FindByInternalId(row.actionName);
        a->setObjectName(row.actionName);
        a->SetScriptName(row.scriptName);
        a->SetSwitch(row.switchName);
        a->SetCategory(row.category);
        a->SetApplyWhenLoad(row.applyWhenLoad);
        if (!row.shortcut.isEmpty()) a->SetShortCut(row.shortcut);
        TAnySettingField field;
        FindSettingField(row.scriptName, field);
        if (auto* check = dynamic_cast<TCheckAction*>(a)) {
            check->SetTrueCaption(row.trueCaption);
            check->SetFalseCaption(row.falseCaption);
            check->SetTrueHint(row.trueHint);
            check->SetFalseHint(row.falseHint);
            check->SetDefaultValue(defaults_.*std::get<TSettingField<bool>>(field).member);
            continue;
        }
        a->SetCaption(row.trueCaption);
        std::visit(
            [&](const auto& f) {
                using T = std::decay_t<decltype(defaults_.*f.member)>;
                static_cast<TValueAction<T>*>(a)->SetDefaultValue(defaults_.*f.member);
            },
            field);
    }
}

void TSettingActions::BindActions()
{
    for (const TSettingActionRow& row : SettingActionTable()) {
        TCustomAbstractAction* a = FindByInternalId(row.actionName);
        TAnySettingField field;
        FindSettingField(row.scriptName, field);
        switch (row.kind) {
        case TSettingKind::Check:
            BindCheck(static_cast<TCheckAction*>(a), settings_, defaults_, std::get<TSettingField<bool>>(field));
            break;
        case TSettingKind::Boolean:
            BindValue(static_cast<TBooleanAction*>(a), settings_, defaults_, std::get<TSettingField<bool>>(field));
            break;
        case TSettingKind::Integer:
            BindValue(static_cast<TIntegerAction*>(a), settings_, defaults_, std::get<TSettingField<int>>(field));
            break;
        case TSettingKind::Text:
            BindValue(static_cast<TWidestringAction*>(a), settings_, defaults_, std::get<TSettingField<QString>>(field));
            break;
        case TSettingKind::Font:
            BindValue(static_cast<TFontAction*>(a), settings_, defaults_, std::get<TSettingField<TIncrustFont>>(field));
            break;
        }
    }
}

TCustomAbstractAction* TSettingActions::ByScriptName(const QString& scriptName) const
{
    for (const TSettingActionRow& row : SettingActionTable())
        if (row.scriptName.compare(scriptName, Qt::CaseInsensitive) == 0) return FindByInternalId(row.actionName);
    return nullptr;
}

namespace {

bool Read(TBrezacPreferences& p, const QString& name, bool def) { return p.ReadBool(name, def); }
int Read(TBrezacPreferences& p, const QString& name, int def) { return p.ReadInteger(name, def); }
QString Read(TBrezacPreferences& p, const QString& name, const QString& def) { return p.ReadString(name, def); }
TIncrustFont Read(TBrezacPreferences& p, const QString& name, const TIncrustFont& def)
{
    TIncrustFont font;
    p.ReadFont(name, def, font);
    return font;
}

} // namespace

void LoadSavedSettings(TBrezacPreferences& prefs, TSettings& settings)
{
    if (!prefs.OpenKey(kMainWindowSection)) return;
    const TSettingValues defaults = DefaultSettingValues();
    for (const TSettingActionRow& row : SettingActionTable()) {
        if (!row.applyWhenLoad) continue;
        TAnySettingField field;
        if (!FindSettingField(row.scriptName, field)) continue;
        std::visit([&](const auto& f) { (settings.*f.set)(Read(prefs, row.scriptName, defaults.*f.member)); }, field);
    }
    prefs.CloseKey();
}

} // namespace kalvio
