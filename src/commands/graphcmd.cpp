#include "commands/graphcmd.h"

#include <limits>
#include <mutex>

#include <gst/gst.h>

#include "commands/commandengine.h"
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

void TGraphCmd::ExecuteFile(TEntry* entry, const QStringList& params, int pass, TCommandEngine& engine)
{
    if (!OnBuildGraph) return;
    try {
        ReportStart(entry, pass, engine);
        Duree = 0;
        Debut = 0;
        TPipeline* graph = OnBuildGraph(entry, Destination, params, pass);
        if (graph && !RunGraph(*graph, engine)) return;
        UpdateList(engine, Destination);
    } catch (...) {
        ReportFailure(entry, pass, engine, CurrentFailureCause());
    }
}

bool TGraphCmd::RunGraph(TPipeline& graph, TCommandEngine& engine)
{
    TPipelineWatch watch(graph, [&engine] { engine.Signal(); });
    QString error;
    if (watch.ErrorBefore(error)) throw ECommandError(error);
    // A preroll that failed (a source that cannot be read) fails the pass; its error message
    // may reach the bus only a moment later.
    GstState state = GST_STATE_VOID_PENDING, pending = GST_STATE_VOID_PENDING;
    if (gst_element_get_state(graph.pipeline(), &state, &pending, 0) == GST_STATE_CHANGE_FAILURE)
        throw ECommandError(QStringLiteral("Le pipeline ne peut pas démarrer"));

    if (Duree == 0) {
        int64_t duration = 0;
        if (graph.Duration(duration)) Duree = duration;
    }
    if (Duree == 0) return false;

    // As fast as the data flows, not in real time.
    graph.UseNoClock();
    engine.StartProgress(ToProgress(Duree / 1024));
    engine.WaitSignal(0); // a signal left over from before belongs to no run of this pipeline
    running_ = &graph;
    TRunningMark mark{running_};
    bool played = graph.Play();
    while (played) {
        if (engine.Aborted()) break;
        int64_t position = 0;
        if (graph.Position(position)) engine.SetProgress(ToProgress((position - Debut) / 1024));
        if (engine.WaitSignal(200)) break;
    }
    engine.EndProgress();
    graph.Stop();
    if (!played) throw ECommandError(QStringLiteral("Le pipeline ne peut pas démarrer"));
    if (watch.Failed(error)) throw ECommandError(error);
    return true;
}

} // namespace kalvio
