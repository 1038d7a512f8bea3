// The command engine: runs one command at a time over the active file, the selected files or
// every file of the list, on a worker thread of its own, file after file and pass after pass.
// Every event, every question and every change of the list runs on the thread that created the
// engine (the main thread); the worker hands each one over and waits for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QString>
#include <QStringList>

#include "commands/commandclasses.h"
#include "commands/enginelist.h"
#include "commands/userquestions.h"
#include "text/listeners.h"

class QObject;
class QThread;

namespace kalvio {

// The text of an error box for a reported error: the text, then "\r" and what becomes of the
// file ("Le fichier courant a été interrompu.") or of the command ("La commande va être
// interrompue."); the text alone for etNoError.
QString CommandErrorText(const QString& text, TErrorType kind);

class TCommandEngine {
public:
    // The engine belongs to the thread that creates it; that thread must run a Qt event loop (or
    // WaitForIdle) while a command runs, since the worker hands its events to it.
    TCommandEngine();
    // Aborts a running command and waits for it.
    ~TCommandEngine();
    TCommandEngine(const TCommandEngine&) = delete;
    TCommandEngine& operator=(const TCommandEngine&) = delete;

    // In the main window both are the one file list. Not owned.
    IEngineList* SourceFichierListbox = nullptr;
    IEngineList* DestFichierListbox = nullptr;
    // Who answers the confirmations. Not owned; without one every confirmation answers "&Non".
    IUserQuestions* Questions = nullptr;

    // The engine's events, heard by any number of listeners, on the engine's thread.
    TListeners<> OnStartCommand;
    TListeners<> OnEndCommand;
    TListeners<TEntry*, const QStringList& /*params*/, int /*pass*/> OnStartFichier;
    TListeners<TEntry*, const QStringList& /*params*/, int /*pass*/> OnEndFichier;
    TListeners<const QString& /*text*/> OnMessageCommand;
    // `text` is the message the user reads; `cause` what failed underneath (a file's error, a
    // pipeline's), empty when nothing more is known: the details of the message box.
    TListeners<const QString& /*text*/, TErrorType, const QString& /*cause*/> OnErrorCommand;
    TListeners<int /*maximum*/> OnStartProgress;
    TListeners<int /*position*/> OnSetProgress;
    TListeners<> OnEndProgress;

    // ---- main thread ----
    // Starts the command on the files its Nombre names and returns at once. False, and nothing
    // started, when a list is missing, the command refuses (CheckCommand), there is nothing to
    // process, or a command is still running.
    bool Run(tCustomCmd* command, const QStringList* params = nullptr);
    // Interrupts the current file (the command's AbortCommand is called; its failures ignored).
    void Abort();
    // Interrupts the command.
    void AbortAll();
    // The class of the entries made for new or changed files.
    void SetEntryClass(TEntryFactory make);
    // From Run until the end-command step is over.
    bool Running() const { return running_; }
    // Runs the engine's hand-overs on this thread until the command has ended, at most
    // `timeoutMs` (negative: no limit). True when no command runs any more. Never from inside
    // one of the engine's events: the worker waits for that event to return.
    bool WaitForIdle(int timeoutMs = -1);
    // The confirmation box: caption "Confirmation", the buttons for the number of files.
    TAnswer AskConfirmation(const QString& text);

    // ---- state of the running command (read it from the engine's events and the handlers) ----
    tCustomCmd* Command() const { return command_; }
    const QStringList& Params() const { return params_; }
    TEntry* CurrentEntry() const { return current_; }
    int CurrentPass() const { return pass_; }
    int FileCount() const { return fileCount_; }
    TAnswer Answer() const { return answer_; }
    QString LastMessage() const;
    QString LastError() const;
    QString LastErrorCause() const;
    TErrorType LastErrorKind() const;
    int ProgressMax() const { return progressMax_; }
    int ProgressPosition() const { return progressPosition_; }

    // ---- services for the command's handlers (any thread; each waits for the main thread) ----
    void ReportMessage(const QString& text);
    // Also remembered as the error kind of the current pass.
    void ReportError(const QString& text, TErrorType kind, const QString& cause = QString());
    void StartProgress(int maximum);
    void SetProgress(int position);
    void EndProgress();
    // The abort flag of the current file.
    bool Aborted() const { return abortCurrent_; }
    // Whether Signal was called within `ms`; the signal is consumed.
    bool WaitSignal(int ms);
    void Signal();

    // List updates on the current entry.
    void AddFile(const QString& path);     // into the destination list, when the file exists
    void RemoveFile();                     // the current entry leaves the list
    void ReloadFile();                     // the current entry is read again, in place
    void ReplaceFile(const QString& path); // the current file is deleted, `path` takes its place
    // The current file moves to `path` (unless the handler moved it already) and its entry
    // follows. Throws ECommandError, the entry unchanged, when the file is still under its old
    // name: `path` was taken (a file is never replaced) or the move failed.
    void RenameFile(const QString& path);

    // Runs `fn` on the main thread and waits for it (at once when called there); an exception
    // it throws comes back to the caller.
    void RunOnMain(const std::function<void()>& fn);

private:
    enum class PassDecision { Run, Skip, Cancel };

    void Work();
    PassDecision VerificationStep(TEntry* entry, int pass);
    bool RunPass(int pass); // false: the command stops
    void StartCommandStep();
    void EndCommandStep();
    std::unique_ptr<TEntry> MakeEntry(const QString& path) const;
    void JoinWorker();

    std::unique_ptr<QObject> context_; // lives on the main thread; receives the hand-overs
    QThread* worker_ = nullptr;
    std::atomic<bool> running_{false};

    tCustomCmd* command_ = nullptr;
    std::vector<TEntry*> files_;
    QStringList params_;
    TEntry* current_ = nullptr;
    int pass_ = 0;
    int fileCount_ = 0;
    TAnswer answer_ = TAnswer::Yes;
    std::atomic<int> passError_{etNoError};
    std::atomic<bool> abortCurrent_{false}, abortAll_{false};
    std::atomic<int> progressMax_{0}, progressPosition_{0};
    TEntryFactory makeEntry_;

    mutable std::mutex textMutex_;
    QString lastMessage_, lastError_, lastErrorCause_;
    TErrorType lastErrorKind_ = etNoError;

    std::mutex signalMutex_;
    std::condition_variable signalCv_;
    bool signalled_ = false;

    // Hand-overs posted to the main thread so far: WaitForIdle sleeps until the next one instead
    // of polling, so that a hand-over costs no more than a thread switch.
    std::mutex handOffMutex_;
    std::condition_variable handOffCv_;
    uint64_t handOffsPosted_ = 0;
};

} // namespace kalvio
