/*
 * Settles who owns each declared key and switch, then widens the keys an action kept to the forms
 * the keyboard really delivers. AssignKeys walks the declarations in order and passes each key or
 * switch to Claim, which records the first claimant as winner and later ones as losers.
 * WithTypedForms is a separate step that knows nothing of owners.
 */
#include "ui/actions/keyrule.h"

#include <QMap>

namespace kalvio {

namespace {

// Records that `id` declared `what`; true when it is the first to.
bool Claim(QMap<QString, int>& firstClaims, QList<TKeyClash>& clashes, const QString& what, const QString& id)
{
    const auto it = firstClaims.find(what);
    if (it == firstClaims.end()) {
        // The map holds a position in the list, not a pointer, because the list grows while claims
        // are being made.
        firstClaims.insert(what, clashes.size());
        clashes.append({what, id, {}});
        return true;
    }
    TKeyClash& clash = clashes[*it];
    // An action that repeats its own key is no clash and wins again; a loser that repeats one is
    // listed once.
    if (clash.winner != id && !clash.losers.contains(id)) clash.losers << id;
    return clash.winner == id;
}

} // namespace

TKeyOwners AssignKeys(const QList<TDeclaredKeys>& inOrder)
{
    TKeyOwners owners;
    QMap<QString, int> firstClaims; // what → its place in `claims`
    QList<TKeyClash> claims;        // every key and switch declared, clash or not
    for (const TDeclaredKeys& declared : inOrder) {
        // Creates the entry even when the action declares nothing or loses everything, so each id
        // heard has an entry.
        QList<QKeySequence>& kept = owners.keys[declared.id];
        for (const QKeySequence& key : declared.keys)
            if (!key.isEmpty() && Claim(firstClaims, claims, key.toString(QKeySequence::PortableText), declared.id))
                kept << key;
        QString& sw = owners.switches[declared.id];
        // The slash keeps switches apart from keys in the shared map. "DT" and "dt" both claim
        // "/dt", but the winner keeps its switch as it spelled it.
        if (!declared.switchName.isEmpty()
            && Claim(firstClaims, claims, QLatin1Char('/') + declared.switchName.toLower(), declared.id))
            sw = declared.switchName;
    }
    for (const TKeyClash& claim : claims)
        if (!claim.losers.isEmpty()) owners.clashes << claim;
    return owners;
}

QList<QKeySequence> WithTypedForms(const QList<QKeySequence>& declared)
{
    QList<QKeySequence> keys = declared;
    const auto add = [&keys](QKeyCombination key) {
        const QKeySequence sequence(key);
        if (!keys.contains(sequence)) keys << sequence;
    };
    // Walks the declared keys, not the growing result, so an added form never produces another.
    for (const QKeySequence& sequence : declared) {
        if (sequence.count() != 1) continue;
        const QKeyCombination key = sequence[0];
        const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
        // Both tests start from the declared modifiers and drop one each: Shift+Num+1 gives
        // Shift+1 and Num+1, but not a bare 1.
        if (modifiers & Qt::KeypadModifier) add(QKeyCombination(modifiers & ~Qt::KeypadModifier, key.key()));
        if ((modifiers & Qt::ShiftModifier) && key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9)
            add(QKeyCombination(modifiers & ~Qt::ShiftModifier, key.key()));
    }
    return keys;
}

} // namespace kalvio
