/*
 * Renames a file to the path that a handler supplies, leaving the rename itself to the engine.
 * Checking, asking and executing each work out the destination anew through DestinationOf.
 */
#include "commands/renamecmd.h"

#include "commands/commandengine.h"

namespace kalvio {

TRenameCmd::TRenameCmd()
{
    UpdateDisplay = udNone;
    NbPasses = 0;
}

QString TRenameCmd::DestinationOf(TEntry* entry, const QStringList& params, int pass)
{
    // The handler runs once per step, so it may be called several times for one file. Without a
    // handler, Destination keeps the value it was given.
    if (OnDestination) Destination = OnDestination(entry, params, pass);
    return Destination;
}

bool TRenameCmd::VerifyFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine)
{
    const QString destination = DestinationOf(entry, params, pass);
    return OnFileVerification ? OnFileVerification(destination, entry, params, engine, pass) : true;
}

TAnswer TRenameCmd::ConfirmFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine)
{
    const QString destination = DestinationOf(entry, params, pass);
    QString text = QStringLiteral("Voulez-vous renommer ") + (entry ? entry->FileName() : QString())
                   + QStringLiteral(" en ") + destination + QStringLiteral(" ?");
    if (engine.FileCount() >= 2)
        text += QStringLiteral("\r\nSi vous répondez \"Tous\", alors plus aucune confirmation ne sera demandée.");
    return engine.AskConfirmation(text);
}

void TRenameCmd::ExecuteFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine)
{
    try {
        ReportStart(entry, pass, engine);
        const QString destination = DestinationOf(entry, params, pass);
        if (OnExecution) OnExecution(entry, destination, params, engine, pass);
        // Comes after OnExecution, so the handler still finds the file under its old name, and an
        // exception from it prevents the rename. With an empty destination the handler has run but
        // nothing is renamed.
        if (!destination.isEmpty()) engine.RenameFile(destination);
    } catch (...) {
        ReportFailure(entry, pass, engine, CurrentFailureCause());
    }
}

} // namespace kalvio
