// Which action owns a shortcut or a switch that several actions declare: the first declaration
// heard wins, and a loser never gets it, even while the winner is disabled. The window hears the
// declarations in the order of its rows (commands, window, settings, then the list's).
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>

namespace kalvio {

struct TDeclaredKeys {
    QString id;
    QList<QKeySequence> keys;
    QString switchName;
};

// A key (its portable text, "Shift+Ctrl+2") or a switch ("/dt") declared more than once.
struct TKeyClash {
    QString what;
    QString winner;
    QStringList losers;

    bool operator==(const TKeyClash&) const = default;
};

struct TKeyOwners {
    QHash<QString, QList<QKeySequence>> keys; // what each action keeps, in declared order
    QHash<QString, QString> switches;         // empty for an action that lost its switch
    QList<TKeyClash> clashes;                 // in the order they were first declared
};

// Switches are compared in any letter case, keys exactly.
TKeyOwners AssignKeys(const QList<TDeclaredKeys>& inOrder);

// The keys as declared, then the forms in which the desktop's keyboard handling (xkbcommon) hands
// them to the shortcut map: a keypad key without the keypad modifier (Ctrl+Num+1 arrives as
// Ctrl+1), and a Shift+digit also as the plain digit (on a French keyboard the digits are the
// shifted keys of the top row: Shift+Ctrl+"&" arrives as Ctrl+1, not as Shift+Ctrl+1).
QList<QKeySequence> WithTypedForms(const QList<QKeySequence>& declared);

} // namespace kalvio
