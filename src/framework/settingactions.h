// The shared settings as actions: the save, script, switch and macro layer over the settings
// object. Applying an action calls the setting's setter and keeps the value the setter kept
// (clamped, or the old one when refused); before a save the action takes the setting's value;
// its default is the setting's default. Windows add their own handlers (OnAfterApply …) to show
// the value; nothing writes a setting except through its action.
#pragma once

#include "framework/actionlist.h"
#include "files/settings.h"
#include "text/listeners.h"

namespace kalvio {

// The section of the main window's actions in the preferences.
inline const QString kMainWindowSection = QStringLiteral("UIForm");

class TSettingActions : public TBzActionComponent {
public:
    explicit TSettingActions(TSettings& settings, QObject* parent = nullptr);

    // The action of a setting, by its script name (any letter case), or its action name.
    TCustomAbstractAction* ByScriptName(const QString& scriptName) const;
    TCustomAbstractAction* ByName(const QString& actionName) const { return FindByInternalId(actionName); }

    // A setting was applied (from any place: a control, a script, a switch, the preferences),
    // with its script name; its value is the setting's.
    TListeners<const QString&> OnApplied;

protected:
    void CreateActions() override;
    void InitActions() override;
    void BindActions() override;

private:
    TSettings& settings_;
    TSettingValues defaults_;
};

// Loads the saved settings the way the program applies them at start: each setting applied at
// load, read under "UIForm" with the read of its type and its default, then given to its
// setter. Used by tools that read the preferences without actions.
void LoadSavedSettings(TBrezacPreferences& prefs, TSettings& settings);

} // namespace kalvio
