// The scan pipeline of the datecode commands: DV pack source (the frames of the file through
// its index, each cut to what its packs need) → datecode scene detector → fake sink, with no
// file written. The detector belongs to this module and is
// used by one scan at a time; the commands set its callbacks and display timing in the setup
// step, before the first frame reaches it.
#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "analysis/dv_scenedetect.h"
#include "media/pipeline.h"

namespace kalvio {

struct TSettingValues;

class TScanGraph {
public:
    TScanGraph();
    ~TScanGraph();
    TScanGraph(const TScanGraph&) = delete;
    TScanGraph& operator=(const TScanGraph&) = delete;

    Tdv_sceneDetect& Detector() { return detector_; }
    TPipeline& Graph() { return graph_; }

    // Stops and empties the pipeline (the detector reports the end of a scan still under way),
    // then clears the detector's three callbacks.
    void ResetGraph();

    // Builds the scan of `source` (a type 1 or type 2 DV AVI, or raw DV): its video stream goes
    // through the detector. `setup` runs after the reset and before any frame flows. Hands the
    // pipeline back prerolled; throws ECommandError when the file holds no DV or cannot be read.
    TPipeline* BuildScanGraph(const QString& source, const std::function<void(Tdv_sceneDetect&)>& setup = {});

private:
    TPipeline graph_;
    Tdv_sceneDetect detector_;
};

// The two overlay line templates that `WhatIncrust` gives: 0 "%D1" and "%D2"; 1 an empty line
// and "%T"; 2 the custom templates, "%D" of line 1 turned into "%D1" and that of line 2 into
// "%D2".
void IncrustLineTemplates(const TSettingValues& settings, QString& line1, QString& line2);

// The process-wide date formats (the line templates and the time shift stay) and the detector's
// display mode and duration from the overlay settings, for a video at fps.
void ApplyIncrustSettings(const TSettingValues& settings, double fps, Tdv_sceneDetect& detector);

} // namespace kalvio
