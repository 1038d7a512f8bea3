// The rename command: a destination command that gives each file the name a handler computes
// and keeps its list entry in step.
#pragma once

#include <functional>

#include "commands/commandclasses.h"

namespace kalvio {

using TDestFileVerificationEvent = std::function<bool(const QString& destination, TEntry* entry,
                                                      const QStringList& params, TCommandEngine& engine, int pass)>;

class TRenameCmd : public Tcmd {
public:
    TRenameCmd();

    // Whether the file may be renamed without a question; it takes the place of the inherited
    // OnFileVerification. Unassigned: no question.
    TDestFileVerificationEvent OnFileVerification;

    // The destination from OnDestination, then OnFileVerification with it.
    bool VerifyFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine) override;
    // "Voulez-vous renommer <name> en <destination> ?"
    TAnswer ConfirmFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine) override;
    // The destination again, the handler (which renames the file with its companions), then the
    // entry follows the file to its new path; a failure is reported and the entry keeps its path.
    void ExecuteFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine) override;

private:
    QString DestinationOf(TEntry* entry, const QStringList& params, int pass);
};

} // namespace kalvio
