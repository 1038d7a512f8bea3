#include "commands/graphcmd.h"

#include <limits>
#include <mutex>

#include <gst/gst.h>

#include "commands/commandengine.h"
#include "commands/filechanges.h"
#include "files/filenames.h"
#include "media/conversion_output.h"
#include "media/pipeline.h"
#include "media/pipelinewatch.h"

namespace kalvio {

namespace {

int ToProgress(int64_t value)
{
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(value);
}

// Clears the running pipeline however the run ends.
struct TRunningMark {
    std::atomic<TPipeline*>& slot;
    ~TRunningMark() { slot = nullptr; }
};

} // namespace

// ---- TGraphCmd -------------------------------------------------------------------------------

bool TGraphCmd::VerifyFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine)
{
    const bool free = Tcmd::VerifyFile(entry, params, pass, engine);
    // A taken destination is only run over once the user agreed to overwrite it.
    replace_ = !free;
    return free;
}

void TGraphCmd::ExecuteFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine)
{
    if (!OnBuildGraph) return;
    TPartFile part;
    try {
        ReportStart(entry, pass, engine);
        Duree = 0;
        Debut = 0;
        // A name the file system cannot hold is refused before anything is written, never cut.
        if (const QString tooLong = NameTooLongText(Destination); !tooLong.isEmpty()) throw ECommandError(tooLong);
        if (!WritesDestination && OnRunWithoutGraph && OnRunWithoutGraph(entry, params, engine, pass)) {
            UpdateList(engine, Destination);
            return;
        }
        QString target = Destination;
        if (WritesDestination && !Destination.isEmpty()) {
            // The sentence the writers gave when they could not create the destination.
            if (!part.Create(Destination)) throw ECommandError(part.Error());
            target = part.Path();
        }
        const QString source = entry ? entry->FullPath() : QString();
        const TFileIdentity sourceFile = TFileIdentity::Of(source);
        TPipeline* graph = OnBuildGraph(entry, target, params, pass);
        if (graph) {
            const TRun run = RunGraph(*graph, engine);
            if (run == TRun::Empty) {
                // The writers close their files before the part file goes.
                if (part.Active()) graph->Stop();
                return;
            }
            if (run == TRun::Interrupted && WritesDestination) return;
        }
        if (part.Active()) {
            if (!graph) return;
            // The whole source was read through the file opened at the start: a source deleted
            // or replaced meanwhile is no longer what the user sees under that name.
            if (sourceFile.found && !(TFileIdentity::Of(source) == sourceFile))
                throw ECommandError(
                    QStringLiteral("Le fichier source %1 a été supprimé ou remplacé pendant la conversion")
                        .arg(source));
            if (!part.Commit(replace_)) throw ECommandError(part.Error() + QStringLiteral(" : ") + part.Cause());
        }
        UpdateList(engine, Destination);
    } catch (...) {
        part.Discard();
        ReportFailure(entry, pass, engine, CurrentFailureCause());
    }
}

// Why a pipeline could not start: the error it posts on its bus, which may come a moment after
// the state change failed; without one, that it could not start.
static QString StartFailure(TPipelineWatch& watch)
{
    constexpr int kErrorWaitMs = 2000;
    QString error;
    return watch.ErrorWithin(kErrorWaitMs, error) ? error : QStringLiteral("Le pipeline ne peut pas démarrer");
}

TGraphCmd::TRun TGraphCmd::RunGraph(TPipeline& graph, TCommandEngine& engine)
{
    TPipelineWatch watch(graph, [&engine] { engine.Signal(); });
    QString error;
    if (watch.ErrorBefore(error)) throw ECommandError(error);
    // A preroll that failed (a source that cannot be read) fails the pass; its error message
    // may reach the bus only a moment later.
    GstState state = GST_STATE_VOID_PENDING, pending = GST_STATE_VOID_PENDING;
    if (gst_element_get_state(graph.pipeline(), &state, &pending, 0) == GST_STATE_CHANGE_FAILURE)
        throw ECommandError(StartFailure(watch));

    if (Duree == 0) {
        int64_t duration = 0;
        if (graph.Duration(duration)) Duree = duration;
    }
    if (Duree == 0) return TRun::Empty;

    // As fast as the data flows, not in real time.
    graph.UseNoClock();
    engine.StartProgress(ToProgress(Duree / 1024));
    engine.WaitSignal(0); // a signal left over from before belongs to no run of this pipeline
    running_ = &graph;
    TRunningMark mark{running_};
    if (!graph.Play()) {
        engine.EndProgress();
        throw ECommandError(StartFailure(watch));
    }
    for (;;) {
        if (engine.Aborted()) break;
        int64_t position = 0;
        if (graph.Position(position)) engine.SetProgress(ToProgress((position - Debut) / 1024));
        if (engine.WaitSignal(200)) break;
    }
    engine.EndProgress();
    graph.Stop();
    if (watch.Failed(error)) throw ECommandError(error);
    return watch.Ended() ? TRun::Ended : TRun::Interrupted;
}

} // namespace kalvio
