#include "commands/scangraph.h"

#include <atomic>
#include <cmath>
#include <memory>

#include <QRegularExpression>

#include "analysis/displaysettings.h"
#include "commands/cmdclasses.h"
#include "files/settings.h"
#include "media/filters/elements.h"

namespace kalvio {

namespace {

constexpr int kPrerollTimeoutMs = 30000;

} // namespace

TScanGraph::TScanGraph() = default;

TScanGraph::~TScanGraph()
{
    graph_.Reset();
    detector_.OnScene = nullptr;
    detector_.OnStop = nullptr;
    detector_.SetTextCallback(nullptr);
}

void TScanGraph::ResetGraph()
{
    graph_.Reset();
    detector_.OnScene = nullptr;
    detector_.OnStop = nullptr;
    detector_.SetTextCallback(nullptr);
}

TPipeline* TScanGraph::BuildScanGraph(const QString& source, const std::function<void(Tdv_sceneDetect&)>& setup)
{
    ResetGraph();
    if (setup) setup(detector_);

    GstElement* src = graph_.Add("filesrc", "source");
    GstElement* demux = graph_.Add("avidemux", "splitter");
    GstElement* detect = graph_.Add(DETECTOR_FACTORY, "scenedetect");
    GstElement* sink = graph_.Add("fakesink", "nullrender");
    if (!src || !demux || !detect || !sink)
        throw ECommandError(QStringLiteral("Impossible de créer le pipeline d'analyse"));
    g_object_set(detect, "detector", &detector_, nullptr);
    g_object_set(sink, "sync", FALSE, nullptr);
    if (!TPipeline::SetLocation(src, source) || !TPipeline::Link(src, demux) || !TPipeline::Link(detect, sink))
        throw ECommandError(QStringLiteral("Impossible de construire le pipeline d'analyse de %1").arg(source));

    // The streams in their order: the first one the detector takes is linked, once. No queue:
    // each frame is read, examined and freed on the splitter's one thread, so its memory is
    // reused at once instead of travelling to another thread's heap.
    auto linked = std::make_shared<std::atomic<bool>>(false);
    graph_.OnPad(demux, [detect, linked](GstPad* pad) {
        if (linked->load() || !TPipeline::CanLink(pad, detect)) return;
        GstPad* sinkPad = gst_element_get_static_pad(detect, "sink");
        if (!gst_pad_is_linked(sinkPad) && gst_pad_link(pad, sinkPad) == GST_PAD_LINK_OK) linked->store(true);
        gst_object_unref(sinkPad);
    });

    const bool prerolled = graph_.Preroll(kPrerollTimeoutMs);
    if (!linked->load()) {
        ResetGraph();
        throw ECommandError(QStringLiteral("Aucun flux DV dans %1").arg(source));
    }
    if (!prerolled) {
        ResetGraph();
        throw ECommandError(QStringLiteral("Le fichier %1 ne peut pas être lu").arg(source));
    }
    return &graph_;
}

void IncrustLineTemplates(const TSettingValues& settings, QString& line1, QString& line2)
{
    switch (settings.WhatIncrust) {
    case 1:
        line1.clear();
        line2 = QStringLiteral("%T");
        return;
    case 2: {
        // "%D" alone (not already "%D1" or "%D2"), any letter case.
        static const QRegularExpression bareDate(QStringLiteral("%[dD](?![12])"));
        line1 = settings.IncrustPerso1;
        line2 = settings.IncrustPerso2;
        line1.replace(bareDate, QStringLiteral("%D1"));
        line2.replace(bareDate, QStringLiteral("%D2"));
        return;
    }
    default:
        line1 = QStringLiteral("%D1");
        line2 = QStringLiteral("%D2");
        return;
    }
}

void ApplyIncrustSettings(const TSettingValues& settings, double fps, Tdv_sceneDetect& detector)
{
    QString line1, line2;
    IncrustLineTemplates(settings, line1, line2);
    SetDisplayLineTemplates(line1, line2);
    SetDisplayDateFormats(settings.FormatDatecode1, settings.FormatDatecode2);
    // The display duration counts frames of this video: its frame duration is known before the
    // stream tells it.
    if (fps > 0 && std::isfinite(fps)) detector.setAvgTimePerFrame(int64_t(std::llround(1e7 / fps)));
    detector.SetDisplaySeconds(settings.DureeIncrustation);
    detector.SetDisplayMode(settings.WhenIncrust);
}

} // namespace kalvio
