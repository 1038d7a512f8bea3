/*
 * Supplies the action sort orders and builds the text key by which each list entry is sorted.
 */
#include "framework/actionobjet.h"

namespace kalvio {

const std::array<TSortIndex, 3>& ActionSortIndexes()
{
    static const std::array<TSortIndex, 3> indexes = {{
        {QStringLiteral("alpha"), QStringLiteral("par ordre alphabétique"), QStringLiteral("tri alphabétique")},
        {QStringLiteral("raccourci"), QStringLiteral("selon le raccourci"), QStringLiteral("trié selon le raccourci")},
        {QStringLiteral("switch"), QStringLiteral("selon le switch"), QStringLiteral("trié selon le switch")},
    }};
    return indexes;
}

QString ShortcutText(const TCustomAbstractAction& action)
{
    // The native form varies with the platform, so the order by shortcut may vary too.
    return action.ShortCut().toString(QKeySequence::NativeText);
}

// The action must not be null: its script name is read before the pointer is stored.
TActionObjet::TActionObjet(TCustomAbstractAction* action)
    : TAbstractListObjet(action->ScriptName(), action->ScriptName()), action_(action)
{
}

// The alphabetical key is appended to separate equal shortcuts or switches: with no switch and the
// key "Open", the result is "zzzOpen". The "alpha" order has no branch here and goes to the base
// class.
QString TActionObjet::SortKey(const TSortIndex& index) const
{
    // An action gone since is sorted as one without shortcut or switch.
    auto orZzz = [](const QString& text) { return text.isEmpty() ? QStringLiteral("zzz") : text; };
    if (index.key == QLatin1String("raccourci"))
        return orZzz(action_ ? ShortcutText(*action_) : QString()) + AlphaKey();
    if (index.key == QLatin1String("switch")) return orZzz(action_ ? action_->Switch() : QString()) + AlphaKey();
    return TAbstractListObjet::SortKey(index);
}

} // namespace kalvio
