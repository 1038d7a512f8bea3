// The commands the engine runs over the files of the list: the abstract command, the custom
// command bound to handlers, the fast command with its messages and list update, and the
// command that works towards a destination file.
#pragma once

#include <functional>
#include <stdexcept>

#include <QString>
#include <QStringList>

#include "commands/enginelist.h"
#include "commands/userquestions.h"

namespace kalvio {

class TCommandEngine;

// Which files a command takes.
enum TcmdNombre : int {
    fnNone = 0,   // no file
    fnSingle = 1, // the active file
    fnSelect = 2, // the selected files
    fnAll = 3,    // every file of the list
};

// When the list's active entry and counts are refreshed.
enum TUpdateDisplay : int {
    udNone = 0,
    udFinal = 1, // once, at the end of the command
    udEach = 2,  // before each file
};

// What becomes of the list once a file has been processed.
enum TUpdateFile : int { ufNone = 0, ufAdd = 1, ufRemove = 2, ufReload = 3, ufReplace = 4, ufRename = 5 };

// Kinds of the errors a command reports.
enum TErrorType : int {
    etNoError = 0,
    etError = 1,    // the current file failed
    etAllError = 2, // the command must stop
};

// What a handler throws when it fails; any other exception is taken the same way.
class ECommandError : public std::runtime_error {
public:
    explicit ECommandError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Inside a catch block: what the exception being handled says (what() of a standard exception,
// read as UTF-8), "erreur inconnue" for any other.
QString CurrentFailureCause();

// The texts of start and error messages: each "%s" or "%d" takes the next argument in turn,
// `text` then `pass`; "%%" gives "%". Any other "%" stays as it is.
QString FormatCmdText(const QString& format, const QString& text, int pass);

using TExecutionEvent = std::function<void(TEntry* entry, const QStringList& params, TCommandEngine& engine, int pass)>;
using TFileConditionEvent = std::function<void(TEntry* entry, bool& visible, bool& enabled)>;
// Why a command refuses a file: the error's text and its cause, French sentences; an empty text
// when the command gives no reason.
struct TFileRefusal {
    QString text, cause;
};
using TFileRefusalEvent = std::function<TFileRefusal(TEntry* entry)>;
using TAbortEvent = std::function<void(TCommandEngine& engine)>;
using TCommandConditionEvent = std::function<bool(TCommandEngine& engine)>;
using TFileVerificationEvent =
    std::function<bool(TEntry* entry, const QStringList& params, TCommandEngine& engine, int pass)>;
// The question asked before the file is processed.
using TFileConfirmationEvent =
    std::function<QString(TEntry* entry, const QStringList& params, TCommandEngine& engine, int pass)>;
using TCommandConfirmationEvent = std::function<bool(TCommandEngine& engine)>;
// The destination path of a file and pass.
using TDestinationEvent = std::function<QString(TEntry* entry, const QStringList& params, int pass)>;
using TDestExecutionEvent = std::function<void(TEntry* entry, const QString& destination, const QStringList& params,
                                               TCommandEngine& engine, int pass)>;

// A command: what the engine calls, file after file and pass after pass. `entry` is nullptr for
// a command that takes no file.
class tAbstractCmd {
public:
    virtual ~tAbstractCmd() = default;

    // As the action that runs the command shows it.
    QString Name, Caption, Category, Hint;

    // Worker thread.
    virtual void ExecuteFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine) = 0;
    // The caller's thread.
    virtual void AbortCommand(TCommandEngine& engine) = 0;
    // Main thread: true when the file needs no confirmation.
    virtual bool VerifyFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine) = 0;
    // Main thread.
    virtual TAnswer ConfirmFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine) = 0;
    // Whether the command may start.
    virtual bool CheckCommand(TCommandEngine& engine) = 0;
    virtual bool ConfirmCommand(TCommandEngine& engine) = 0;
    // Whether the command applies to an entry.
    virtual void CheckFile(TEntry* entry, bool& visible, bool& enabled) = 0;
};

// A command made of handlers.
class tCustomCmd : public tAbstractCmd {
public:
    TUpdateDisplay UpdateDisplay = udNone;
    bool ShowProgress = false; // kept for the window that shows the command
    TcmdNombre Nombre = fnNone;
    // Passes per file (0 or 1: one). Read again after each pass, so a pass may raise it.
    int NbPasses = 0;

    TExecutionEvent OnExecution;
    TFileConditionEvent OnFileCondition;
    // Asked for a file the condition refuses; empty: no reason is told.
    TFileRefusalEvent OnFileRefusal;
    TAbortEvent OnAbort;
    TCommandConditionEvent OnCommandCondition;
    TFileVerificationEvent OnFileVerification;
    TFileConfirmationEvent OnFileConFirmation;
    TCommandConfirmationEvent OnCommandConFirmation;

    // The engine that runs the command (set when it is run).
    TCommandEngine* Engine() const { return engine_; }
    void SetEngine(TCommandEngine* engine) { engine_ = engine; }

    void ExecuteFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine) override;
    void AbortCommand(TCommandEngine& engine) override;
    bool VerifyFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine) override;
    // Yes to all when no question is set; else the question, with two files or more followed by
    // the note that "Oui à Tous" and "Non à Tous" end the questions.
    TAnswer ConfirmFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine) override;
    bool CheckCommand(TCommandEngine& engine) override;
    bool ConfirmCommand(TCommandEngine& engine) override;
    void CheckFile(TEntry* entry, bool& visible, bool& enabled) override;
    // Why the command refuses that file (OnFileRefusal's answer); an empty text when it tells none.
    TFileRefusal Refusal(TEntry* entry) const;

private:
    TCommandEngine* engine_ = nullptr;
};

// A command with a start message, an error message and a list update.
class TFastcmd : public tCustomCmd {
public:
    QString StartMessage; // "%s": the file name, "%d": the pass
    QString ErrorMessage; // "%s": the full path, "%d": the pass; empty: failures are silent
    TUpdateFile UpdateFile = ufNone;

    // The start message, the handler, then the list update for ufRemove and ufReload; a failure
    // is reported with the error message and goes no further.
    void ExecuteFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine) override;

protected:
    void ReportStart(TEntry* entry, int pass, TCommandEngine& engine) const;
    // The error message, with `cause` as its details; nothing without an error message.
    void ReportFailure(TEntry* entry, int pass, TCommandEngine& engine, const QString& cause) const;
};

// A command that produces a destination file.
class Tcmd : public TFastcmd {
public:
    TDestinationEvent OnDestination;
    // The handler of this command gets the destination; it takes the place of the inherited
    // OnExecution, which a Tcmd never calls.
    TDestExecutionEvent OnExecution;

    // The destination of the current file and pass (set by the verification).
    QString Destination;

    // Sets the destination; true when there is none or when no file is there yet.
    bool VerifyFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine) override;
    // "Voulez-vous écraser le fichier existant <destination> ?"
    TAnswer ConfirmFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine) override;
    // The start message, the handler with the destination, the list update for every kind (the
    // ones that need the destination only when there is one), failures as for TFastcmd.
    void ExecuteFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine) override;

protected:
    void UpdateList(TCommandEngine& engine, const QString& destination) const;
};

} // namespace kalvio
