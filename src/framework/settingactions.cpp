/*
 * Ties each shared setting to an action that can be run from controls, scripts, switches and saved
 * preferences. Three passes over the same rows do it: CreateActions makes the objects, InitActions
 * gives them texts and defaults, and BindActions installs the hooks. They must run in that order,
 * because the later two find each action by the id given in the first. At run time an applied
 * value goes to the setter, the kept value comes back into the action, and OnApplied then tells
 * the listeners. LoadSavedSettings takes a shorter path, from the preferences straight to the
 * setters.
 */
#include "framework/settingactions.h"

#include "framework/checkaction.h"
#include "framework/preferences.h"
#include "framework/valueactions.h"

namespace kalvio {

namespace {

// The hooks keep references to settings and defaults, so both must outlive any call of them. The
// field is only three member pointers and is copied.
template <class Action, class T>
void BindValue(Action* action, TSettings& settings, const TSettingValues& defaults, const TSettingField<T>& f,
               const std::function<void()>& applied)
{
    action->InternalDefault = [&defaults, f](T& value) { value = defaults.*f.member; };
    action->InternalApply = [action, &settings, f, applied](const T& value) {
        (settings.*f.set)(value);
        // Reads the setting back instead of keeping the argument: if a setter clamps 150 to 100,
        // the action then holds 100, and OnAfterApply, which runs later, is given 100.
        action->StoreValue((settings.*f.get)());
        applied();
    };
    // Runs after BeforeSave in SaveToPrefs, so the setting's own value is the one written.
    action->InternalBeforeSave = [&settings, f](T& value) { value = (settings.*f.get)(); };
}

void BindCheck(TCheckAction* action, TSettings& settings, const TSettingValues& defaults, const TSettingField<bool>& f,
               const std::function<void()>& applied)
{
    action->InternalDefault = [&defaults, f](bool& value) { value = defaults.*f.member; };
    // One closure serves both hooks, since it reads the new state from Checked(); the action must
    // therefore hold that state before either hook runs.
    auto apply = [action, &settings, f, applied] {
        (settings.*f.set)(action->Checked());
        action->StoreChecked((settings.*f.get)());
        applied();
    };
    action->InternalTrueApply = apply;
    action->InternalFalseApply = apply;
    action->InternalBeforeSave = [&settings, f](bool& value) { value = (settings.*f.get)(); };
}

} // namespace

TSettingActions::TSettingActions(TSettings& settings, QObject* parent)
    : TBzActionComponent(parent), settings_(settings), defaults_(DefaultSettingValues())
{
    // Stands in the body, when settings_ and defaults_ are ready. Virtual calls made from here
    // reach the overrides of this class, which they could not do from the base constructor.
    Build();
}

void TSettingActions::CreateActions()
{
    for (const TSettingRow& row : SettingRows()) {
        const QString id = QString::fromLatin1(row.action.id);
        switch (row.action.kind) {
        // No pointer is kept here: this component is passed as the parent, and the later passes
        // look the action up by its id, so ids must be unique.
        case TSettingKind::Check: new TCheckAction(id, this); break;
        case TSettingKind::Boolean: new TBooleanAction(id, this); break;
        case TSettingKind::Integer: new TIntegerAction(id, this); break;
        case TSettingKind::Text: new TWidestringAction(id, this); break;
        case TSettingKind::Font: new TFontAction(id, this); break;
        }
    }
}

void TSettingActions::InitActions()
{
    for (const TSettingRow& row : SettingRows()) {
        const TSettingAction& declared = row.action;
        TCustomAbstractAction* a = FindByInternalId(QString::fromLatin1(declared.id));
        a->setObjectName(a->InternalId());
        a->SetScriptName(row.scriptName);
        a->SetSwitch(QString::fromLatin1(declared.switchName));
        a->SetCategory(CategoryText(declared.category));
        a->SetApplyWhenLoad(declared.applyAtLoad);
        if (declared.key.key() != Qt::Key_unknown) a->SetShortCut(QKeySequence(declared.key));
        const QString caption = declared.caption ? QString::fromUtf8(declared.caption) : row.scriptName;
        const TAnySettingField& field = row.field;
        // Check and Boolean settings both have a bool field, so the class of the action, not the
        // field, tells which one this is.
        if (auto* check = dynamic_cast<TCheckAction*>(a)) {
            check->SetTrueCaption(caption);
            check->SetFalseCaption(declared.uncheckedCaption ? QString::fromUtf8(declared.uncheckedCaption) : caption);
            check->SetTrueHint(QString::fromUtf8(declared.hint));
            check->SetFalseHint(QString::fromUtf8(declared.uncheckedHint));
            check->SetDefaultValue(defaults_.*std::get<TSettingField<bool>>(field).member);
            continue;
        }
        a->SetCaption(caption);
        std::visit(
            [&](const auto& f) {
                using T = std::decay_t<decltype(defaults_.*f.member)>;
                // The cast is unchecked: the row's kind must agree with its field type, for
                // example Integer with an int field.
                static_cast<TValueAction<T>*>(a)->SetDefaultValue(defaults_.*f.member);
            },
            field);
    }
}

void TSettingActions::BindActions()
{
    for (const TSettingRow& row : SettingRows()) {
        TCustomAbstractAction* a = FindByInternalId(QString::fromLatin1(row.action.id));
        const TAnySettingField& field = row.field;
        // Holds its own copy of the name. It is called inside InternalApply, so OnApplied
        // listeners hear of a change before the action's OnAfterApply handler.
        const std::function<void()> applied = [this, name = row.scriptName] { OnApplied(name); };
        switch (row.action.kind) {
        case TSettingKind::Check:
            BindCheck(static_cast<TCheckAction*>(a), settings_, defaults_, std::get<TSettingField<bool>>(field),
                      applied);
            break;
        case TSettingKind::Boolean:
            BindValue(static_cast<TBooleanAction*>(a), settings_, defaults_, std::get<TSettingField<bool>>(field),
                      applied);
            break;
        case TSettingKind::Integer:
            BindValue(static_cast<TIntegerAction*>(a), settings_, defaults_, std::get<TSettingField<int>>(field),
                      applied);
            break;
        case TSettingKind::Text:
            BindValue(static_cast<TWidestringAction*>(a), settings_, defaults_, std::get<TSettingField<QString>>(field),
                      applied);
            break;
        case TSettingKind::Font:
            BindValue(static_cast<TFontAction*>(a), settings_, defaults_, std::get<TSettingField<TIncrustFont>>(field),
                      applied);
            break;
        }
    }
}

// Scans the rows in order and takes the first match; an unknown name gives a null pointer.
TCustomAbstractAction* TSettingActions::ByScriptName(const QString& scriptName) const
{
    for (const TSettingRow& row : SettingRows())
        if (row.scriptName.compare(scriptName, Qt::CaseInsensitive) == 0)
            return FindByInternalId(QString::fromLatin1(row.action.id));
    return nullptr;
}

namespace {

// One overload for each field type, chosen by the type of the default in LoadSavedSettings. A new
// type in the field variant needs its own overload here.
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
    // When the section cannot be opened nothing is applied, not even the defaults, and the
    // settings stay as they were.
    if (!prefs.OpenKey(kMainWindowSection)) return;
    const TSettingValues defaults = DefaultSettingValues();
    for (const TSettingRow& row : SettingRows()) {
        if (!row.action.applyAtLoad) continue;
        // The setter's result is ignored: a refused value leaves that setting unchanged and the
        // loop goes on to the next row.
        std::visit([&](const auto& f) { (settings.*f.set)(Read(prefs, row.scriptName, defaults.*f.member)); },
                   row.field);
    }
    prefs.CloseKey();
}

} // namespace kalvio
