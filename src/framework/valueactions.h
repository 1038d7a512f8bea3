// The seven kinds of value action: text, integer, float, Boolean, rectangle, text list, font.
#pragma once

#include "framework/preferences.h"
#include "framework/valueaction.h"

namespace kalvio {

class TWidestringAction : public TValueAction<QString> {
public:
    using TValueAction::TValueAction;
    QString GetScriptDeclaration() override;
    QString GetSwitchSyntax() override;
    void ApplyText(const QString& text) override; // the whole text, unchanged

protected:
    QString MacroArguments(const QString& value) const override;
    QString ReadValue(TBrezacPreferences& prefs, const QString& name, const QString& def) override;
    bool WriteValue(TBrezacPreferences& prefs, const QString& name, const QString& value) override;
    QString FromScript(const QVariantList& arguments) const override;
};

class TIntegerAction : public TValueAction<int> {
public:
    using TValueAction::TValueAction;
    QString GetScriptDeclaration() override;
    QString GetSwitchSyntax() override;
    void ApplyText(const QString& text) override; // -1 when the text is no number

protected:
    QString MacroArguments(const int& value) const override;
    int ReadValue(TBrezacPreferences& prefs, const QString& name, const int& def) override;
    bool WriteValue(TBrezacPreferences& prefs, const QString& name, const int& value) override;
    int FromScript(const QVariantList& arguments) const override;
};

class TDoubleAction : public TValueAction<double> {
public:
    using TValueAction::TValueAction;
    QString GetScriptDeclaration() override;
    QString GetSwitchSyntax() override;
    void ApplyText(const QString& text) override; // -1 when the text is no number

protected:
    // Fifteen significant digits and a point, whatever the locale, so the line replays.
    QString MacroArguments(const double& value) const override;
    double ReadValue(TBrezacPreferences& prefs, const QString& name, const double& def) override;
    bool WriteValue(TBrezacPreferences& prefs, const QString& name, const double& value) override;
    double FromScript(const QVariantList& arguments) const override;
};

class TBooleanAction : public TValueAction<bool> {
public:
    using TValueAction::TValueAction;
    // Does nothing at all when the value does not change.
    void SetValue(const bool& value) override;
    QString GetScriptDeclaration() override;
    QString GetSwitchSyntax() override;
    void ApplyText(const QString& text) override;

protected:
    QString MacroArguments(const bool& value) const override;
    bool ReadValue(TBrezacPreferences& prefs, const QString& name, const bool& def) override;
    bool WriteValue(TBrezacPreferences& prefs, const QString& name, const bool& value) override;
    bool FromScript(const QVariantList& arguments) const override;
};

// Its default comes from OnDefault. Scripts pass left, right, top, bottom; switches
// "(left, top, right, bottom)".
class TRectAction : public TValueAction<TBzRect> {
public:
    using TValueAction::TValueAction;
    QString GetScriptDeclaration() override;
    QString GetSwitchSyntax() override;
    void ApplyText(const QString& text) override; // any other text does nothing

protected:
    QString MacroArguments(const TBzRect& value) const override;
    TBzRect ReadValue(TBrezacPreferences& prefs, const QString& name, const TBzRect& def) override;
    bool WriteValue(TBrezacPreferences& prefs, const QString& name, const TBzRect& value) override;
    TBzRect FromScript(const QVariantList& arguments) const override;
    QString ScriptProcedure() override;
};

class TWStringsAction : public TValueAction<QStringList> {
public:
    using TValueAction::TValueAction;
    QString GetScriptDeclaration() override;
    QString GetSwitchSyntax() override;
    void ApplyText(const QString& text) override; // a comma-delimited list

protected:
    QString MacroArguments(const QStringList& value) const override;
    QStringList ReadValue(TBrezacPreferences& prefs, const QString& name, const QStringList& def) override;
    bool WriteValue(TBrezacPreferences& prefs, const QString& name, const QStringList& value) override;
    QStringList FromScript(const QVariantList& arguments) const override;
};

// The overlay font record: face, size, colour and styles.
class TFontAction : public TValueAction<TIncrustFont> {
public:
    using TValueAction::TValueAction;
    QString GetScriptDeclaration() override;
    QString GetSwitchSyntax() override;
    void ApplyText(const QString& text) override; // a switch cannot give a font

protected:
    QString MacroArguments(const TIncrustFont& value) const override;
    TIncrustFont ReadValue(TBrezacPreferences& prefs, const QString& name, const TIncrustFont& def) override;
    bool WriteValue(TBrezacPreferences& prefs, const QString& name, const TIncrustFont& value) override;
    TIncrustFont FromScript(const QVariantList& arguments) const override;
};

} // namespace kalvio
