/*
 * Turns the engine's calls on a command into calls to optional handlers, with a default answer
 * wherever a handler is unset. For a pass the engine calls VerifyFile, may call ConfirmFile when
 * that returns false, then calls ExecuteFile on its worker thread. Commands with messages wrap
 * execution in a try block, so an exception becomes an error report instead of reaching the
 * engine. A command with a destination computes it during verification and keeps it in
 * Destination, which the question, the handler and the list update then share.
 */
#include "commands/commandclasses.h"

#include <QFileInfo>

#include "commands/commandengine.h"
#include "files/filenames.h"

namespace kalvio {

QString CurrentFailureCause()
{
    try {
        // Rethrows the exception being handled so that its type can be examined here. With no
        // exception in flight, this statement ends the program through std::terminate.
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

QString FormatCmdText(const QString& format, const QString& text, int pass)
{
    QString out;
    out.reserve(format.size() + text.size());
    int next = 0; // the argument the next specifier takes
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A "%" that ends the format has no specifier after it and is copied as it is.
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const QChar kind = format[i + 1];
        if (kind == u'%') {
            out += u'%';
            ++i;
        } else if ((kind == u's' || kind == u'd') && next < 2) {
            // Position decides the argument, not the letter: with text "a.txt" and pass 2, "%s
            // (%d)" gives "a.txt (2)", but "%d" alone gives "a.txt". A third specifier finds next
            // at 2 and stays in the text.
            out += next == 0 ? text : QString::number(pass);
            ++next;
            ++i;
        } else {
            // Only the "%" is written; i stays on it, so the following character is handled by the
            // next turn of the loop.
            out += c;
        }
    }
    return out;
}

// ---- tCustomCmd ------------------------------------------------------------------------------

void tCustomCmd::ExecuteFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine)
{
    if (OnExecution) OnExecution(entry, params, engine, pass);
}

void tCustomCmd::AbortCommand(TCommandEngine& engine)
{
    if (OnAbort) OnAbort(engine);
}

bool tCustomCmd::VerifyFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine)
{
    // Without a handler the file counts as verified, so the engine runs the pass and never reaches
    // ConfirmFile.
    return OnFileVerification ? OnFileVerification(entry, params, engine, pass) : true;
}

TAnswer tCustomCmd::ConfirmFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine)
{
    // The engine keeps this answer for the rest of the command, so later files that fail
    // verification run without a question too.
    if (!OnFileConFirmation) return TAnswer::YesToAll;
    QString text = OnFileConFirmation(entry, params, engine, pass);
    if (engine.FileCount() >= 2)
        text += QStringLiteral("\r\nSi vous répondez \"Oui à Tous\" ou \"Non à Tous\", alors plus aucune "
                               "confirmation ne sera demandée.");
    return engine.AskConfirmation(text);
}

bool tCustomCmd::CheckCommand(TCommandEngine& engine) { return OnCommandCondition ? OnCommandCondition(engine) : true; }

bool tCustomCmd::ConfirmCommand(TCommandEngine& engine)
{
    return OnCommandConFirmation ? OnCommandConFirmation(engine) : true;
}

void tCustomCmd::CheckFile(TEntry* entry, bool& visible, bool& enabled)
{
    if (OnFileCondition) {
        // The engine passes both flags in as false, so a handler that leaves enabled untouched
        // refuses the file.
        OnFileCondition(entry, visible, enabled);
    } else {
        visible = true;
        enabled = true;
    }
}

TFileRefusal tCustomCmd::Refusal(TEntry* entry) const { return OnFileRefusal ? OnFileRefusal(entry) : TFileRefusal{}; }

// ---- TFastcmd --------------------------------------------------------------------------------

void TFastcmd::ReportStart(TEntry* entry, int pass, TCommandEngine& engine) const
{
    if (!StartMessage.isEmpty())
        engine.ReportMessage(FormatCmdText(StartMessage, entry ? entry->FileName() : QString(), pass));
}

void TFastcmd::ReportFailure(TEntry* entry, int pass, TCommandEngine& engine, const QString& cause) const
{
    // etError, unlike etAllError, lets the engine go on with the remaining passes and files.
    if (!ErrorMessage.isEmpty())
        engine.ReportError(FormatCmdText(ErrorMessage, entry ? entry->FullPath() : QString(), pass), etError, cause);
}

void TFastcmd::ExecuteFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine)
{
    try {
        ReportStart(entry, pass, engine);
        tCustomCmd::ExecuteFile(entry, params, pass, engine);
        if (UpdateFile == ufRemove)
            engine.RemoveFile();
        else if (UpdateFile == ufReload)
            engine.ReloadFile();
    } catch (...) {
        ReportFailure(entry, pass, engine, CurrentFailureCause());
    }
}

// ---- Tcmd ------------------------------------------------------------------------------------

bool Tcmd::VerifyFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine&)
{
    if (!OnDestination) return true;
    // Must come before ConfirmFile and ExecuteFile of the same pass, since both read the stored
    // path rather than compute it again.
    Destination = OnDestination(entry, params, pass);
    return !QFileInfo::exists(Destination);
}

TAnswer Tcmd::ConfirmFile(TEntry*, const QStringList&, int, TCommandEngine& engine)
{
    QString text = QStringLiteral("Voulez-vous écraser le fichier existant %1 ?").arg(Destination);
    if (engine.FileCount() >= 2)
        text += QStringLiteral("\r\nSi vous répondez \"Tous\", alors plus aucune confirmation ne sera demandée");
    return engine.AskConfirmation(text);
}

void Tcmd::UpdateList(TCommandEngine& engine, const QString& destination) const
{
    switch (UpdateFile) {
    case ufNone: break;
    case ufRemove: engine.RemoveFile(); break;
    case ufReload: engine.ReloadFile(); break;
    case ufAdd:
        if (!destination.isEmpty()) engine.AddFile(destination);
        break;
    case ufReplace:
        if (!destination.isEmpty()) engine.ReplaceFile(destination);
        break;
    case ufRename:
        if (!destination.isEmpty()) engine.RenameFile(destination);
        break;
    }
}

void Tcmd::ExecuteFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine)
{
    try {
        ReportStart(entry, pass, engine);
        // A name the file system cannot hold is refused before anything is written, never cut.
        if (const QString tooLong = NameTooLongText(Destination); !tooLong.isEmpty()) throw ECommandError(tooLong);
        if (OnExecution) OnExecution(entry, Destination, params, engine, pass);
        // Reached only when the handler returned normally. It stays inside the try because an
        // update can fail as well: RenameFile throws ECommandError, which is then reported like a
        // handler's failure.
        UpdateList(engine, Destination);
    } catch (...) {
        ReportFailure(entry, pass, engine, CurrentFailureCause());
    }
}

} // namespace kalvio
