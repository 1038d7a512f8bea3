#include "commands/commandengine.h"
#include "text/threadsanitizer.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include "files/fileentry.h"

namespace kalvio {

namespace {

// The worker of one command.
class TceThread final : public QThread {
public:
    explicit TceThread(std::function<void()> body) : body_(std::move(body)) {}

protected:
    void run() override { body_(); }

private:
    std::function<void()> body_;
};

} // namespace

QString CommandErrorText(const QString& text, TErrorType kind)
{
    switch (kind) {
    case etError: return text + QStringLiteral("\rLe fichier courant a été interrompu.");
    case etAllError: return text + QStringLiteral("\rLa commande va être interrompue.");
    case etNoError: break;
    }
    return text;
}

// The context object takes the thread it is created on, and RunOnMain sends its calls there; this
// is what ties the engine to its creating thread.
TCommandEngine::TCommandEngine() : context_(std::make_unique<QObject>())
{
    makeEntry_ = [](const QString& path) -> std::unique_ptr<TEntry> {
        return std::make_unique<TAfficherFichier>(path);
    };
}

TCommandEngine::~TCommandEngine()
{
    if (running_) {
        AbortAll();
        // The worker may be blocked on a hand-over to this thread. Joining it at once would
        // deadlock, so the hand-overs are served until the command has ended.
        WaitForIdle(-1);
    }
    JoinWorker();
}

void TCommandEngine::JoinWorker()
{
    if (!worker_) return;
    worker_->wait();
    HandOffAcquire(&worker_);
    delete worker_;
    worker_ = nullptr;
}

void TCommandEngine::SetEntryClass(TEntryFactory make)
{
    // An empty factory is ignored, so makeEntry_ stays callable and MakeEntry needs no test.
    if (make) makeEntry_ = std::move(make);
}

std::unique_ptr<TEntry> TCommandEngine::MakeEntry(const QString& path) const { return makeEntry_(path); }

// ---- main thread -----------------------------------------------------------------------------

bool TCommandEngine::Run(tCustomCmd* command, const QStringList* params)
{
    if (!command || running_) return false;
    JoinWorker(); // the previous command's worker, past its last hand-over
    if (!SourceFichierListbox || !DestFichierListbox) return false;
    if (!command->CheckCommand(*this)) return false;

    command->SetEngine(this);
    IEngineList& source = *SourceFichierListbox;
    std::vector<TEntry*> files;
    switch (command->Nombre) {
    case fnSingle: {
        TEntry* entry = source.EntryAt(source.ItemIndex());
        if (source.ItemIndex() < 0 || !entry) return false;
        files.push_back(entry);
        break;
    }
    case fnSelect:
        if (source.SelectedCount() == 0) return false;
        for (int i = 0; i < source.Count(); ++i) {
            if (!source.Selected(i)) continue;
            if (TEntry* entry = source.EntryAt(i)) files.push_back(entry);
            source.SetSelected(i, false);
        }
        if (files.empty()) return false;
        break;
    case fnAll:
        if (source.Count() == 0) return false;
        for (int i = 0; i < source.Count(); ++i) {
            if (TEntry* entry = source.EntryAt(i)) files.push_back(entry);
            source.SetSelected(i, false);
        }
        if (files.empty()) return false;
        break;
    case fnNone: break;
    }

    command_ = command;
    files_ = std::move(files);
    fileCount_ = int(files_.size());
    params_ = params ? *params : QStringList();
    current_ = nullptr;
    pass_ = 0;
    answer_ = TAnswer::Yes;
    passError_ = etNoError;
    abortCurrent_ = false;
    abortAll_ = false;
    {
        std::lock_guard lock(signalMutex_);
        signalled_ = false;
    }
    running_ = true;
    worker_ = new TceThread([this] {
        Work();
        // The worker still touches the engine after its last hand-over (the hand-overs' count):
        // QThread::wait orders that before JoinWorker, out of the sanitizer's sight.
        HandOffRelease(&worker_);
    });
    worker_->start(QThread::HighestPriority);
    return true;
}

void TCommandEngine::Abort()
{
    // Set before the handler is called, so the flag stands even if the handler throws, and the
    // handler already sees Aborted() as true.
    abortCurrent_ = true;
    if (!command_) return;
    try {
        command_->AbortCommand(*this);
    } catch (...) {
    }
}

void TCommandEngine::AbortAll()
{
    // Goes first, so a worker woken by the abort handler finds both flags set.
    abortAll_ = true;
    Abort();
}

bool TCommandEngine::WaitForIdle(int timeoutMs)
{
    const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    while (running_) {
        uint64_t seen = 0;
        {
            std::lock_guard lock(handOffMutex_);
            seen = handOffsPosted_; // every hand-over counted so far is in the queue already
        }
        QCoreApplication::sendPostedEvents(context_.get(), 0);
        if (!running_) break;
        if (deadline.hasExpired()) return false;
        // Until the next hand-over; the bound only keeps the deadline (and anything else posted
        // to the context) in view.
        const int64_t left = deadline.isForever() ? 10 : std::clamp<int64_t>(deadline.remainingTime(), 0, 10);
        const auto wait = std::chrono::milliseconds(left);
        std::unique_lock lock(handOffMutex_);
        handOffCv_.wait_for(lock, wait, [&] { return handOffsPosted_ != seen; });
    }
    return true;
}

TAnswer TCommandEngine::AskConfirmation(const QString& text)
{
    if (!Questions) return TAnswer::No;
    return Questions->Confirm(QStringLiteral("Confirmation"), text, ConfirmationButtons(fileCount_));
}

QString TCommandEngine::LastMessage() const
{
    // The lock is held until the returned copy is made, because reports may come from another
    // thread.
    std::lock_guard lock(textMutex_);
    return lastMessage_;
}

QString TCommandEngine::LastError() const
{
    std::lock_guard lock(textMutex_);
    return lastError_;
}

QString TCommandEngine::LastErrorCause() const
{
    std::lock_guard lock(textMutex_);
    return lastErrorCause_;
}

TErrorType TCommandEngine::LastErrorKind() const
{
    std::lock_guard lock(textMutex_);
    return lastErrorKind_;
}

// ---- the worker ------------------------------------------------------------------------------

void TCommandEngine::RunOnMain(const std::function<void()>& fn)
{
    if (QThread::currentThread() == context_->thread()) {
        fn();
        return;
    }
    // Exceptions travel back to the worker, as if the work had been done there.
    std::exception_ptr error;
    // Qt's semaphore orders the two sides: what the worker wrote before is seen by the call, what
    // the call wrote is seen by the worker after.
    int token = 0;
    QSemaphore done;
    // The worker goes on once the call has run, or once its event is dropped unrun (the context
    // gone): the call's copy of this goes with the event either way.
    std::shared_ptr<void> finished(nullptr, [&done](void*) { done.release(); });
    HandOffRelease(&token);
    QMetaObject::invokeMethod(
        context_.get(),
        [&, finished] {
            HandOffAcquire(&token);
            try {
                fn();
            } catch (...) {
                error = std::current_exception();
            }
            HandOffRelease(&token);
        },
        Qt::QueuedConnection);
    finished.reset();
    // Posted: a main thread waiting in WaitForIdle wakes for it at once.
    {
        std::lock_guard lock(handOffMutex_);
        ++handOffsPosted_;
    }
    handOffCv_.notify_all();
    done.acquire();
    HandOffAcquire(&token);
    if (error) std::rethrow_exception(error);
}

void TCommandEngine::StartCommandStep()
{
    if (command_->Nombre == fnSelect || command_->Nombre == fnAll) SourceFichierListbox->SetEnabled(false);
    if (OnStartCommand) OnStartCommand();
}

void TCommandEngine::EndCommandStep()
{
    // Whatever the handlers do, the engine is free again afterwards.
    struct Forget {
        TCommandEngine* e;
        ~Forget()
        {
            e->command_ = nullptr;
            e->current_ = nullptr;
            e->files_.clear();
            // Lowered last, once the other fields are cleared, because it is what tells Run and
            // WaitForIdle that the engine is free.
            e->running_ = false;
        }
    } forget{this};
    if (command_->UpdateDisplay == udFinal) {
        SourceFichierListbox->UpdateActive();
        SourceFichierListbox->ReportCounts();
    }
    SourceFichierListbox->SetEnabled(true);
    // Listeners still see the command and its current entry, since the clearing happens when this
    // function is left, by return or by exception.
    if (OnEndCommand) OnEndCommand();
}

TCommandEngine::PassDecision TCommandEngine::VerificationStep(TEntry* entry, int pass)
{
    // Asked even when a "to all" answer stands, because a Tcmd computes its destination in this
    // call; skipping it would leave the previous file's path in place.
    if (command_->VerifyFile(entry, params_, pass, *this)) return PassDecision::Run;
    if (answer_ == TAnswer::YesToAll) return PassDecision::Run;
    if (answer_ == TAnswer::NoToAll) return PassDecision::Skip;
    // A plain Yes or No settles this pass only. After YesToAll on the first file, a second one
    // that fails verification runs without a question.
    answer_ = command_->ConfirmFile(entry, params_, pass, *this);
    switch (answer_) {
    case TAnswer::Yes:
    case TAnswer::YesToAll: return PassDecision::Run;
    case TAnswer::No:
    case TAnswer::NoToAll: return PassDecision::Skip;
    case TAnswer::Cancel: break;
    }
    return PassDecision::Cancel;
}

bool TCommandEngine::RunPass(int pass)
{
    pass_ = pass;
    PassDecision decision = PassDecision::Skip;
    RunOnMain([&] { decision = VerificationStep(current_, pass); });
    if (decision == PassDecision::Cancel) return false;
    // A refused pass gets neither start nor end event, but the command goes on: with two passes,
    // the second is verified in its turn.
    if (decision == PassDecision::Skip) return true;

    RunOnMain([&] {
        SourceFichierListbox->SelectEntry(current_);
        if (command_->UpdateDisplay == udEach) SourceFichierListbox->UpdateActive();
        if (OnStartFichier) OnStartFichier(current_, params_, pass);
    });
    // Cleared just before execution, so that only an error reported by this pass can stop the
    // command.
    passError_ = etNoError;
    command_->ExecuteFile(current_, params_, pass, *this);
    // etAllError ends the command without the end event for this file; after etError the event is
    // still sent.
    if (passError_ == etAllError) return false;
    RunOnMain([&] {
        if (OnEndFichier) OnEndFichier(current_, params_, pass);
    });
    return true;
}

void TCommandEngine::Work()
{
    answer_ = TAnswer::Yes;
    try {
        RunOnMain([this] { StartCommandStep(); });
        if (files_.empty()) {
            // A command that takes no file runs each pass whatever the verification says.
            for (int pass = 1; pass <= std::max(1, command_->NbPasses); ++pass) {
                pass_ = pass;
                RunOnMain([&] { VerificationStep(nullptr, pass); });
                passError_ = etNoError;
                command_->ExecuteFile(nullptr, params_, pass, *this);
                if (passError_ == etAllError) break;
            }
        } else {
            for (TEntry* file : files_) {
                if (abortAll_) break;
                // An interrupted file leaves the flag set: the file after it is skipped too.
                if (abortCurrent_.exchange(false)) continue;
                current_ = file;
                bool visible = false, enabled = false;
                command_->CheckFile(current_, visible, enabled);
                if (!enabled) {
                    // A file refused for a reason the user should know is an error of that file.
                    const TFileRefusal refusal = command_->Refusal(current_);
                    if (!refusal.text.isEmpty()) ReportError(refusal.text, etError, refusal.cause);
                    continue;
                }
                bool stop = false;
                for (int pass = 1; pass <= std::max(1, command_->NbPasses); ++pass) {
                    if (!RunPass(pass)) {
                        stop = true;
                        break;
                    }
                    // No further pass for a file that was interrupted or left the list.
                    if (!current_ || abortCurrent_ || abortAll_) break;
                }
                if (stop) break;
            }
        }
    } catch (...) {
    }
    try {
        RunOnMain([this] { EndCommandStep(); });
    } catch (...) {
    }
}

} // namespace kalvio
