// The two destination commands with work of their own: the pipeline command, which runs one
// media pipeline per file and pass with a progress gauge, and the rename command, which gives
// each file the name a handler computes and keeps its list entry in step.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "commands/cmdclasses.h"

namespace kalvio {

class TPipeline;

// Builds the pipeline of a file and pass and hands it back prerolled (paused), so that its
// duration can be read; nullptr when there is nothing to run. Throws when it cannot be built.
using TBuildGraphEvent =
    std::function<TPipeline*(TEntry* entry, const QString& destination, const QStringList& params, int pass)>;
using TDestFileVerificationEvent = std::function<bool(const QString& destination, TEntry* entry,
                                                      const QStringList& params, TCommandEngine& engine, int pass)>;

class TGraphCmd : public Tcmd {
public:
    // Media times in 100-ns units: the length of the part of the stream the pass processes and
    // the position where it begins. Both 0 at the start of a pass; the build may set them (one
    // scene of a file), else the duration is the pipeline's.
    int64_t Duree = 0;
    int64_t Debut = 0;
    TBuildGraphEvent OnBuildGraph;
    // The pipeline the build handler builds into. Not owned.
    TPipeline* Filtergraph = nullptr;

    // The pipeline while it runs, else nullptr (for an abort handler).
    TPipeline* RunningGraph() const { return running_; }

    // Start message, build, then, when a pipeline came back: its duration (a pass of zero
    // duration ends there, with no list update), no clock, progress every 200 ms scaled by 1024,
    // until the end of the stream, an error or an abort; stop. Then the list update. An error of
    // the pipeline, or any failure, is reported with the error message (etError) instead.
    void ExecuteFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine) override;

private:
    // False for a pass of zero duration.
    bool RunGraph(TPipeline& graph, TCommandEngine& engine);

    std::atomic<TPipeline*> running_{nullptr};
};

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
