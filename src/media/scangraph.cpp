/*
 * Prepares one scan at a time. The old graph is emptied, a plain frame reader checks the file for
 * DV, the caller's setup runs on the detector, and three elements are then added, linked and
 * prerolled. Each failure goes through fail(), which keeps the text for LastError() and returns
 * null. The returned pointer is to a member, so the next reset empties that same pipeline.
 */
#include "media/scangraph.h"

#include <memory>

#include "avi/dvframereader.h"
#include "media/filters/plugin.h"
#include "text/threadsanitizer.h"

namespace kalvio {

namespace {

constexpr int kPrerollTimeoutMs = 30000 * kThreadSanitizerSlowdown;

} // namespace

TScanGraph::TScanGraph() = default;

TScanGraph::~TScanGraph()
{
    // Must come first: the graph's detector element points at detector_, which is declared after
    // graph_ and so would be destroyed before it.
    graph_.Reset();
    detector_.OnScene = nullptr;
    detector_.OnStop = nullptr;
    detector_.SetTextCallback(nullptr);
    detector_.ClearLineTemplates();
}

void TScanGraph::ResetGraph()
{
    graph_.Reset();
    detector_.OnScene = nullptr;
    detector_.OnStop = nullptr;
    detector_.SetTextCallback(nullptr);
    detector_.ClearLineTemplates();
}

TPipeline* TScanGraph::fail(const QString& error)
{
    error_ = error;
    return nullptr;
}

TPipeline* TScanGraph::BuildScanGraph(const QString& source, const std::function<void(Tdv_sceneDetect&)>& setup)
{
    ResetGraph();
    error_.clear();
    // A file without DV is told apart first, for the message.
    {
        TDVFrameReader reader;
        DVFrameLocation first;
        if (!reader.open(source)) return fail(QStringLiteral("Le fichier %1 ne peut pas être lu").arg(source));
        if (!reader.next(first) || DVSequenceCount(first.size) == 0)
            return fail(QStringLiteral("Aucun flux DV dans %1").arg(source));
    }
    // Runs after ResetGraph(), which would clear the callbacks set here, and before elements are
    // added, so a throw leaves the graph empty.
    if (setup) setup(detector_);
    GstElement* src = graph_.Add(DVPACKSRC_FACTORY, "source");
    GstElement* detect = graph_.Add(DETECTOR_FACTORY, "scenedetect");
    GstElement* sink = graph_.Add("fakesink", "nullrender");
    if (!src || !detect || !sink) return fail(QStringLiteral("Impossible de créer le pipeline d'analyse"));
    g_object_set(detect, "detector", &detector_, nullptr);
    g_object_set(sink, "sync", FALSE, nullptr);
    // Each frame is read, examined and freed on the source's one thread.
    if (!TPipeline::SetLocation(src, source) || !TPipeline::Link(src, detect) || !TPipeline::Link(detect, sink))
        return fail(QStringLiteral("Impossible de construire le pipeline d'analyse de %1").arg(source));

    if (!graph_.Preroll(kPrerollTimeoutMs)) {
        ResetGraph();
        return fail(QStringLiteral("Le fichier %1 ne peut pas être lu").arg(source));
    }
    return &graph_;
}

} // namespace kalvio
