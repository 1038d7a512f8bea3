/*
 * Runs a DV file through the scene detector in a pipeline that ends in a fake sink, so what a scan
 * yields comes from the detector. BuildScanGraph empties the previous scan, checks the file, lets
 * the caller set up the detector, then links source, detector and sink and prerolls them. One
 * detector serves successive scans, so its callbacks and line templates are cleared between them.
 * The free functions at the end turn the overlay settings into line templates and display timing.
 */
#include "commands/scangraph.h"

#include <cmath>
#include <memory>

#include <QRegularExpression>

#include "analysis/displaysettings.h"
#include "avi/dvframereader.h"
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
    // Members are destroyed in reverse order, so detector_ would go before graph_. Resetting here
    // stops the pipeline while the detector its element points to still exists.
    graph_.Reset();
    detector_.OnScene = nullptr;
    detector_.OnStop = nullptr;
    detector_.SetTextCallback(nullptr);
    detector_.ClearLineTemplates();
}

void TScanGraph::ResetGraph()
{
    graph_.Reset();
    // Cleared only after the reset, because a scan being stopped still reports its end through
    // these callbacks.
    detector_.OnScene = nullptr;
    detector_.OnStop = nullptr;
    detector_.SetTextCallback(nullptr);
    detector_.ClearLineTemplates();
}

TPipeline* TScanGraph::BuildScanGraph(const QString& source, const std::function<void(Tdv_sceneDetect&)>& setup)
{
    ResetGraph();
    // A file without DV is told apart first, for the message.
    {
        // The reader lives in this block alone and is gone before the pipeline opens the same
        // file.
        TDVFrameReader reader;
        DVFrameLocation first;
        if (!reader.open(source)) throw ECommandError(QStringLiteral("Le fichier %1 ne peut pas être lu").arg(source));
        if (!reader.next(first) || DVSequenceCount(first.size) == 0)
            throw ECommandError(QStringLiteral("Aucun flux DV dans %1").arg(source));
    }
    // The reset above would wipe callbacks set any earlier, and the preroll below already sends
    // frames to the detector.
    if (setup) setup(detector_);
    GstElement* src = graph_.Add(DVPACKSRC_FACTORY, "source");
    GstElement* detect = graph_.Add(DETECTOR_FACTORY, "scenedetect");
    GstElement* sink = graph_.Add("fakesink", "nullrender");
    if (!src || !detect || !sink) throw ECommandError(QStringLiteral("Impossible de créer le pipeline d'analyse"));
    g_object_set(detect, "detector", &detector_, nullptr);
    // Without sync the sink ignores timestamps, so the scan runs as fast as frames are read rather
    // than at playback speed.
    g_object_set(sink, "sync", FALSE, nullptr);
    // Each frame is read, examined and freed on the source's one thread.
    if (!TPipeline::SetLocation(src, source) || !TPipeline::Link(src, detect) || !TPipeline::Link(detect, sink))
        throw ECommandError(QStringLiteral("Impossible de construire le pipeline d'analyse de %1").arg(source));

    if (!graph_.Preroll(kPrerollTimeoutMs)) {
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
        // "%d %D2" becomes "%D1 %D2": the numbered code is left alone.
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

// The frame duration is in units of 100 ns: 25 fps gives 400000. An fps that is zero, negative or
// not finite leaves the detector's present duration in use.
void ApplyIncrustSettings(const TSettingValues& settings, double fps, Tdv_sceneDetect& detector)
{
    SetDisplayDateFormats(settings.FormatDatecode1, settings.FormatDatecode2);
    // The display duration counts frames of this video: its frame duration is known before the
    // stream tells it.
    if (fps > 0 && std::isfinite(fps)) detector.setAvgTimePerFrame(int64_t(std::llround(1e7 / fps)));
    detector.SetDisplaySeconds(settings.DureeIncrustation);
    detector.SetDisplayMode(settings.WhenIncrust);
}

} // namespace kalvio
