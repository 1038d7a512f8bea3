// The pipeline command: a destination command that runs one media pipeline per file and pass
// with a progress gauge.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "commands/commandclasses.h"

namespace kalvio {

class TPipeline;

// Builds the pipeline of a file and pass and hands it back prerolled (paused), so that its
// duration can be read; nullptr when there is nothing to run. Throws when it cannot be built.
using TBuildGraphEvent =
    std::function<TPipeline*(TEntry* entry, const QString& destination, const QStringList& params, int pass)>;

using TDirectRunEvent = std::function<bool(TEntry* entry, const QStringList& params, TCommandEngine& engine, int pass)>;

class TGraphCmd : public Tcmd {
public:
    // Media times in 100-ns units: the length of the part of the stream the pass processes and
    // the position where it begins. Both 0 at the start of a pass; the build may set them (one
    // scene of a file), else the duration is the pipeline's.
    int64_t Duree = 0;
    int64_t Debut = 0;
    TBuildGraphEvent OnBuildGraph;
    // For a command that writes no destination of its own (WritesDestination false): runs the
    // pass without a pipeline when it can, with its own progress, and returns true; false leaves
    // the pass to OnBuildGraph. Throws as OnBuildGraph does.
    TDirectRunEvent OnRunWithoutGraph;
    // The pipeline the build handler builds into. Not owned.
    TPipeline* Filtergraph = nullptr;
    // The pipeline writes the destination: the build handler gets, in its place, the path of a
    // part file made beside it, which takes the destination's name only once the pass has run
    // to the end of its stream without error (replacing a file of that name only when the user
    // agreed to overwrite it). An error, an abort, a pass of zero duration or a build that hands
    // back no pipeline removes the part file, and the list is then not updated.
    bool WritesDestination = false;

    // The pipeline while it runs, else nullptr (for an abort handler).
    TPipeline* RunningGraph() const { return running_; }

    // Start message, build, then, when a pipeline came back: its duration (a pass of zero
    // duration ends there, with no list update), no clock, progress every 200 ms scaled by 1024,
    // until the end of the stream, an error or an abort; stop. Then the list update. An error of
    // the pipeline, or any failure, is reported with the error message (etError) instead.
    void ExecuteFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine) override;
    // As for Tcmd; a destination found taken (whose overwrite the user is then asked) may be
    // replaced when the pass runs.
    bool VerifyFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine) override;

private:
    enum class TRun { Empty, Ended, Interrupted };
    // Empty for a pass of zero duration, Interrupted when it stopped before the end of its
    // stream (an abort).
    TRun RunGraph(TPipeline& graph, TCommandEngine& engine);

    std::atomic<TPipeline*> running_{nullptr};
    std::atomic<bool> replace_{false};
};

} // namespace kalvio
