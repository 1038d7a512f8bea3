// How each shared setting is an action: its kind, name, category, switch, shortcut, captions,
// and whether it is applied when the preferences are loaded. The order is the load order.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <variant>

#include "files/settings.h"

namespace kalvio {

enum class TSettingKind { Check, Boolean, Integer, Text, Font };

struct TSettingActionRow {
    QString actionName; // also the action's internal id
    QString scriptName; // the setting's script name
    TSettingKind kind;
    QString category;
    QString switchName;
    QKeySequence shortcut;
    QString trueCaption, falseCaption; // the caption, for the other kinds
    QString trueHint, falseHint;
    bool applyWhenLoad = true;
};

const QList<TSettingActionRow>& SettingActionTable();

// A setting's getter, setter and default.
template <class T> struct TSettingField {
    T (TSettings::*get)() const;
    bool (TSettings::*set)(const T&);
    T TSettingValues::*member;
};
using TAnySettingField =
    std::variant<TSettingField<bool>, TSettingField<int>, TSettingField<QString>, TSettingField<TIncrustFont>>;

// The field of the setting with that script name (exact spelling); false when there is none.
bool FindSettingField(const QString& scriptName, TAnySettingField& field);

} // namespace kalvio
