/*
 * Creates the program's actions from table rows and enters them in the registry. For each row,
 * Build gathers the texts and kind, from the command catalogue when the row names a command, then
 * Make creates the matching action class, fills it and adds it to the list. Register takes the
 * other path: setting actions already exist, so it only looks them up, gives some an icon and
 * registers them. Either path throws std::logic_error when a table names something that cannot be
 * found, and entries made before that stay.
 */
#include "ui/actions/actionbuilder.h"

#include <QIcon>

#include <stdexcept>

#include "commands/catalogue.h"
#include "files/settings.h"
#include "framework/actionlist.h"
#include "framework/checkaction.h"
#include "framework/nopeaction.h"
#include "framework/settingactions.h"
#include "framework/valueactions.h"
#include "ui/actions/actionregistry.h"

namespace kalvio {

namespace {

QString Text(const char* utf8) { return utf8 ? QString::fromUtf8(utf8) : QString(); }

// What a row says of every kind of action.
struct TMade {
    QString caption, hint, script, switchName;
    TActionKind kind;
};

// The object name is set first because the internal id is copied from it. The row's icon must not
// be null; an empty one means no icon.
template <class A> A* Make(const TActionRow& row, const TMade& made, TBzActionList& list)
{
    auto* a = new A(&list);
    a->setObjectName(QString::fromLatin1(row.id));
    a->SetInternalId(a->objectName());
    a->SetCategory(CategoryText(row.category));
    a->SetScriptName(made.script);
    a->SetCaption(made.caption);
    a->SetHint(made.hint.isEmpty() ? made.caption : made.hint);
    a->SetIncludePrefs(row.saved);
    a->SetApplyWhenLoad(row.applyAtLoad);
    if (*row.icon) a->setIcon(QIcon::fromTheme(QString::fromLatin1(row.icon)));
    list.AddAction(a);
    return a;
}

TCheckAction* MakeCheck(const TActionRow& row, const TMade& made, TBzActionList& list)
{
    // Make replaces an empty hint by the caption, but the two state hints below take made.hint as
    // it is.
    auto* a = Make<TCheckAction>(row, made, list);
    a->SetTrueCaption(made.caption);
    a->SetFalseCaption(*row.uncheckedCaption ? Text(row.uncheckedCaption) : made.caption);
    a->SetTrueHint(made.hint);
    // Null means the same hint in both states, while an empty text gives an empty hint; for the
    // caption above, empty means the same.
    a->SetFalseHint(row.uncheckedHint ? Text(row.uncheckedHint) : made.hint);
    return a;
}

// A command without a value becomes a TNopeAction; no command gives a Check or Boolean action.
TActionKind KindOf(TActionValue value)
{
    switch (value) {
    case TActionValue::Float: return TActionKind::Float;
    case TActionValue::Integer: return TActionKind::Integer;
    case TActionValue::Text: return TActionKind::Text;
    case TActionValue::None: break;
    }
    return TActionKind::None;
}

// The icons of the settings the bar shows.
QString SettingIcon(const QString& id)
{
    static const QHash<QString, QString> icons = {
        {QStringLiteral("caMute"), QStringLiteral("audio-volume-muted")},
        {QStringLiteral("caAfficherIncrustation"), QStringLiteral("insert-text")},
        {QStringLiteral("caDeinterlace"), QStringLiteral("view-refresh")},
    };
    return icons.value(id);
}

} // namespace

void TActionBuilder::Build(const TActionRows& rows, TBzActionList& list)
{
    for (const TActionRow& row : rows) Build(row, list);
}

TCustomAbstractAction& TActionBuilder::Build(const TActionRow& row, TBzActionList& list)
{
    // These are the row's own values; a command replaces all five below, so its row needs only the
    // id, category, icon, keys and load or save flags.
    TMade made{Text(row.caption), Text(row.hint), QString::fromLatin1(row.script), QString::fromLatin1(row.switchName),
               row.kind};
    tCustomCmd* command = nullptr;
    if (row.command) {
        const TCommandAction* action = catalogue_.ActionByScriptName(QString::fromLatin1(row.command));
        // Thrown before anything is created, so the failing row leaves no action in the list.
        if (!action) throw std::logic_error(std::string("the catalogue has no command ") + row.command);
        command = action->command;
        // A command without a caption shows its script name.
        made.caption = command->Caption.isEmpty() ? action->scriptName : command->Caption;
        made.hint = command->Hint;
        made.script = action->scriptName;
        made.switchName = action->switchName;
        made.kind = KindOf(action->value);
    }
    TCustomAbstractAction* a = nullptr;
    // A new kind needs a case here, or the action stays null and is used just below.
    switch (made.kind) {
    case TActionKind::None: a = Make<TNopeAction>(row, made, list); break;
    case TActionKind::Check: a = MakeCheck(row, made, list); break;
    case TActionKind::Integer: a = Make<TIntegerAction>(row, made, list); break;
    case TActionKind::Float: a = Make<TDoubleAction>(row, made, list); break;
    case TActionKind::Text: a = Make<TWidestringAction>(row, made, list); break;
    case TActionKind::Strings: a = Make<TWStringsAction>(row, made, list); break;
    case TActionKind::Boolean: a = Make<TBooleanAction>(row, made, list); break;
    case TActionKind::Rect: a = Make<TRectAction>(row, made, list); break;
    }
    registry_.Add(a->objectName(), {a, a, row.category, row.keys, made.switchName, command});
    return *a;
}

void TActionBuilder::Register(TSettingActions& settings)
{
    for (const TSettingRow& row : SettingRows()) {
        const QString id = QString::fromLatin1(row.action.id);
        TCustomAbstractAction* a = settings.ByName(id);
        if (!a) throw std::logic_error("no setting action has the id " + id.toStdString());
        // Most ids may have no entry in SettingIcon; an empty result leaves the action's icon as
        // it is.
        if (const QString icon = SettingIcon(id); !icon.isEmpty()) a->setIcon(QIcon::fromTheme(icon));
        QList<QKeySequence> keys;
        // Key_unknown marks a setting without a shortcut, which is registered with an empty key
        // list.
        if (row.action.key.key() != Qt::Key_unknown) keys << QKeySequence(row.action.key);
        registry_.Add(id, {a, a, row.action.category, keys, QString::fromLatin1(row.action.switchName), nullptr});
    }
}

} // namespace kalvio
