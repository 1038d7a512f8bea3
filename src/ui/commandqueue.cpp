/*
 * Holds commands back while the engine is busy and replays each one on the files it was asked for.
 * Ask either starts a command at once or stores it with a snapshot of the list. The engine's end
 * event leads to StartNext, which takes the oldest entry, puts its selection back through Restore
 * and starts it. Both paths record the files in lastGiven_, which Ask falls back on when the list
 * shows no selection.
 */
#include "ui/commandqueue.h"

#include <QTimer>

#include "commands/commandengine.h"
#include "files/filelist.h"

namespace kalvio {

TCommandQueue::TCommandQueue(QObject& owner, TCommandEngine& engine, TCustomFichierListBox2& list, TStarter start)
    : owner_(owner), engine_(engine), list_(list), start_(std::move(start))
{
    // The engine is free once its end-of-command event has returned: the next one starts then.
    connections_.push_back(
        engine_.OnEndCommand.Connect([this] { QTimer::singleShot(0, &owner_, [this] { StartNext(); }); }));
}

TCommandQueue::~TCommandQueue() = default;

TCommandQueue::TFiles TCommandQueue::Files() const
{
    TFiles files{{}, list_.ActivePath()};
    for (int i = 0; i < list_.Count(); ++i)
        if (list_.Selected(i))
            if (const TFichierPtr entry = list_.EntryAt(i)) files.selected << entry->FullPath();
    return files;
}

bool TCommandQueue::Ask(tCustomCmd* command, const QStringList& params)
{
    // Both tests are needed: between the end event and the delayed StartNext the engine may be
    // idle while entries still wait, and a direct start would overtake them.
    if (!engine_.Running() && waiting_.empty()) {
        // Taken before the start, because the command may empty the list's selection.
        lastGiven_ = Files();
        return start_(command, params);
    }
    TWaiting waiting{command, params, Files()};
    // The running command took the selection it was given.
    if (waiting.files.selected.isEmpty()) waiting.files.selected = lastGiven_.selected;
    waiting_.push_back(std::move(waiting));
    OnCountChange(Count());
    return true;
}

void TCommandQueue::Clear()
{
    if (waiting_.empty()) return;
    waiting_.clear();
    OnCountChange(0);
}

void TCommandQueue::StartNext()
{
    // A start that leaves the engine idle, such as one that returns false, lets the next entry be
    // tried at once; otherwise the loop stops after one.
    while (!engine_.Running() && !waiting_.empty()) {
        const TWaiting next = std::move(waiting_.front());
        waiting_.pop_front();
        OnCountChange(Count());
        Restore(next);
        lastGiven_ = next.files;
        start_(next.command, next.params);
    }
    if (!engine_.Running() && waiting_.empty()) OnDrained();
}

void TCommandQueue::Restore(const TWaiting& waiting)
{
    const TFiles& files = waiting.files;
    const int current = files.current.isEmpty() ? -1 : list_.IndexOfPath(files.current);
    if (current >= 0 && current != list_.ItemIndex()) list_.Activate(current);
    for (int i = 0; i < list_.Count(); ++i) {
        const TFichierPtr entry = list_.EntryAt(i);
        // Rows are matched by path, not by index, so a list reordered meanwhile still gets the
        // right selection; paths no longer listed are dropped.
        list_.SetSelected(i, entry && files.selected.contains(entry->FullPath()));
    }
    list_.ReportCounts();
}

QString WaitingText(int count)
{
    if (count <= 0) return QString();
    return QStringLiteral("%1 commande%2 en attente").arg(count).arg(count >= 2 ? QStringLiteral("s") : QString());
}

} // namespace kalvio
