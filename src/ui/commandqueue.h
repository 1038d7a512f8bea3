// TCommandQueue: the commands asked while another one runs. Each waits with the files it had
// when it was asked (the list's selection and current item then; while a command works through
// the selection the list has none, so the selection that command was given) and its parameters,
// and starts once the engine is free, in the order asked. The window never waits for it.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

#include "text/listeners.h"

namespace kalvio {

class TCommandEngine;
class TCustomFichierListBox2;
class tCustomCmd;

class TCommandQueue {
public:
    // Starts a command on the list as it stands; false when it would not start.
    using TStarter = std::function<bool(tCustomCmd* command, const QStringList& params)>;

    // `owner` lives on the main thread and outlives the queue.
    TCommandQueue(QObject& owner, TCommandEngine& engine, TCustomFichierListBox2& list, TStarter start);
    ~TCommandQueue();

    // Starts the command now when nothing runs or waits (returns what the start gave), else
    // queues it (true).
    bool Ask(tCustomCmd* command, const QStringList& params);
    int Count() const { return int(waiting_.size()); }
    // Forgets every waiting command.
    void Clear();

    TListeners<int /*waiting*/> OnCountChange;
    // A command ended and nothing waits any more.
    TListeners<> OnDrained;

private:
    struct TFiles {
        QStringList selected; // the paths selected
        QString current;      // the current item's path
    };
    struct TWaiting {
        tCustomCmd* command;
        QStringList params;
        TFiles files; // as they were when it was asked
    };
    TFiles Files() const;
    void StartNext();
    // The list's selection and current item as they were when the command was asked.
    void Restore(const TWaiting& waiting);

    QObject& owner_;
    TCommandEngine& engine_;
    TCustomFichierListBox2& list_;
    TStarter start_;
    std::deque<TWaiting> waiting_;
    TFiles lastGiven_; // the files of the command started last
    TConnections connections_;
};

// "1 commande en attente", "3 commandes en attente"; empty for none.
QString WaitingText(int count);

} // namespace kalvio
