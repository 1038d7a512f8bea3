// A file list and a user for the command engine's tests, and a way to run a command to its
// end on a Qt event loop, recording every event with the thread it ran on.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include "commands/commandengine.h"
#include "commands/userquestions.h"
#include "text/threadsanitizer.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kalvio::testing {

inline void EnsureApp()
{
    static int argc = 1;
    static char name[] = "test_engine";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

inline bool OnMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

inline bool WriteFile(const QString& path, const QByteArray& bytes = "data")
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A list that keeps its items in the order they came and owns its entries: a dropped entry is
// freed at once, so a use after the drop shows under the sanitizer. Logs every change.
class TFakeList : public IEngineList {
public:
    struct Item {
        TEntry* entry;
        bool selected;
    };

    // Lists a path (a bare entry: nothing is read).
    TEntry* Add(const QString& path, bool selected = false)
    {
        auto entry = std::make_unique<TAbstractListFichier>(path);
        TEntry* raw = entry.get();
        Own(std::move(entry));
        items.push_back({raw, selected});
        return raw;
    }

    int Count() const override
    {
        Touch();
        return int(items.size());
    }
    int SelectedCount() const override
    {
        Touch();
        int n = 0;
        for (const Item& i : items) n += i.selected;
        return n;
    }
    int ItemIndex() const override
    {
        Touch();
        return itemIndex;
    }
    TEntry* EntryAt(int index) const override
    {
        Touch();
        return index >= 0 && index < int(items.size()) ? items[size_t(index)].entry : nullptr;
    }
    bool Selected(int index) const override
    {
        Touch();
        return items.at(size_t(index)).selected;
    }
    void SetSelected(int index, bool selected) override
    {
        Touch();
        items.at(size_t(index)).selected = selected;
    }
    void SetEnabled(bool enabled) override
    {
        Touch();
        Log(enabled ? "enable" : "disable");
    }
    void SelectEntry(TEntry* entry) override
    {
        Touch();
        const int i = IndexOf(entry);
        if (i >= 0) items[size_t(i)].selected = true;
        Log("select " + entry->FileName());
    }
    void UpdateActive() override
    {
        Touch();
        Log("active");
    }
    void ReportCounts() override
    {
        Touch();
        Log("counts");
    }
    TEntry* AddPath(const QString& path, const TEntryFactory& make) override
    {
        Touch();
        for (const Item& i : items)
            if (i.entry->FullPath() == path) return i.entry;
        TEntry* raw = Own(make(path));
        items.push_back({raw, false});
        Log("add " + raw->FileName());
        return raw;
    }
    void RemoveEntry(TEntry* entry) override
    {
        Touch();
        Log("remove " + entry->FileName());
        items.erase(items.begin() + IndexOf(entry));
        Drop(entry);
    }
    TEntry* PutInPlace(TEntry* old, std::unique_ptr<TEntry> fresh) override
    {
        Touch();
        Log("reload " + old->FileName());
        TEntry* raw = Own(std::move(fresh));
        items[size_t(IndexOf(old))].entry = raw;
        Drop(old);
        return raw;
    }
    TEntry* ReplaceEntry(TEntry* old, std::unique_ptr<TEntry> fresh) override
    {
        Touch();
        Log("replace " + old->FileName() + " " + fresh->FileName());
        items.erase(items.begin() + IndexOf(old));
        Drop(old);
        TEntry* raw = Own(std::move(fresh));
        items.push_back({raw, true});
        return raw;
    }
    TEntry* RenameEntry(TEntry* entry, const QString& newPath, const TEntryFactory& make) override
    {
        Touch();
        Log("rename " + entry->FileName() + " " + newPath.section('/', -1));
        items.erase(items.begin() + IndexOf(entry));
        Drop(entry);
        TEntry* raw = Own(make(newPath));
        items.push_back({raw, true});
        return raw;
    }

    QStringList Paths() const
    {
        QStringList out;
        for (const Item& i : items) out << i.entry->FullPath();
        return out;
    }

    std::vector<Item> items;
    int itemIndex = -1;
    QStringList log;
    mutable int offMainCalls = 0; // written only by a call off the main thread

private:
    void Touch() const
    {
        if (!OnMainThread()) ++offMainCalls;
    }
    void Log(const QString& s) { log << s; }
    int IndexOf(TEntry* entry) const
    {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].entry == entry) return int(i);
        ADD_FAILURE() << "entry not listed";
        return -1;
    }
    TEntry* Own(std::unique_ptr<TEntry> entry)
    {
        owned_.push_back(std::move(entry));
        return owned_.back().get();
    }
    void Drop(TEntry* entry)
    {
        for (auto it = owned_.begin(); it != owned_.end(); ++it)
            if (it->get() == entry) {
                owned_.erase(it);
                return;
            }
    }
    std::vector<std::unique_ptr<TEntry>> owned_;
};

// Answers from a script, recording each question.
class TScriptedUser : public IUserQuestions {
public:
    struct Question {
        QString caption, text;
        QStringList buttons;
        bool onMain;
    };

    TAnswer Confirm(const QString& caption, const QString& text, const std::vector<TAnswer>& buttons) override
    {
        Question q{caption, text, {}, OnMainThread()};
        for (TAnswer b : buttons) q.buttons << AnswerCaption(b);
        questions.push_back(q);
        if (whileAsking) whileAsking();
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return TAnswer::Cancel;
        }
        const TAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowMessage(const QString& text) override { messages << text; }
    void ShowError(const QString& text) override { errors << text; }

    std::deque<TAnswer> answers;
    std::function<void()> whileAsking; // what happens on the disk while the user reads the question
    std::vector<Question> questions;
    QStringList messages, errors;
};

// An engine on a fake list (source and destination alike) and a scripted user, whose events
// are written to `events`; `offMainEvents` counts events that ran on another thread.
struct TEngineBench {
    TEngineBench()
    {
        EnsureApp();
        engine.SourceFichierListbox = &list;
        engine.DestFichierListbox = &list;
        engine.Questions = &user;
        auto note = [this](const QString& s) {
            if (!OnMainThread()) ++offMainEvents;
            events << s;
        };
        auto name = [](TEntry* e) { return e ? e->FileName() : QStringLiteral("(aucun)"); };
        connections.push_back(engine.OnStartCommand.Connect([note] { note("start"); }));
        connections.push_back(engine.OnEndCommand.Connect([note] { note("end"); }));
        connections.push_back(engine.OnStartFichier.Connect([note, name](TEntry* e, const QStringList&, int pass) {
            note(QStringLiteral("file %1 %2").arg(name(e)).arg(pass));
        }));
        connections.push_back(engine.OnEndFichier.Connect([note, name](TEntry* e, const QStringList&, int pass) {
            note(QStringLiteral("done %1 %2").arg(name(e)).arg(pass));
        }));
        connections.push_back(engine.OnMessageCommand.Connect([note](const QString& t) { note("message " + t); }));
        connections.push_back(
            engine.OnErrorCommand.Connect([this, note](const QString& t, TErrorType k, const QString& cause) {
                note(QStringLiteral("error %1 %2").arg(int(k)).arg(t));
                causes << cause;
            }));
        connections.push_back(
            engine.OnStartProgress.Connect([note](int v) { note(QStringLiteral("progress+ %1").arg(v)); }));
        connections.push_back(
            engine.OnSetProgress.Connect([note](int v) { note(QStringLiteral("progress %1").arg(v)); }));
        connections.push_back(engine.OnEndProgress.Connect([note] { note("progress-"); }));
    }

    // Runs the command on the event loop until it ends; false when it was not started or did
    // not end within the time.
    bool Run(tCustomCmd& cmd, const QStringList* params = nullptr, int timeoutMs = 60000)
    {
        if (!engine.Run(&cmd, params)) return false;
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!engine.Running()) loop.quit();
        });
        poll.start(2);
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(timeoutMs * kThreadSanitizerSlowdown, &loop, [&] { loop.quit(); });
        loop.exec();
        elapsedMs = clock.elapsed();
        if (engine.Running()) {
            ADD_FAILURE() << "the command did not end";
            engine.AbortAll();
            engine.WaitForIdle(-1);
            return false;
        }
        return true;
    }

    QStringList Events(const QString& prefix) const
    {
        QStringList out;
        for (const QString& e : events)
            if (e.startsWith(prefix)) out << e;
        return out;
    }

    TFakeList list;
    TScriptedUser user;
    TCommandEngine engine;
    QStringList events;
    QStringList causes;    // of each error event, in order (empty when none was given)
    int offMainEvents = 0; // written only by an event off the main thread
    TConnections connections;
    qint64 elapsedMs = 0;
};

} // namespace kalvio::testing
