// The scan pipeline of the datecode commands: DV pack source (the frames of the file through
// its index, each cut to what its packs need) → datecode scene detector → fake sink, with no
// file written. The detector belongs to this module and is
// used by one scan at a time; the commands set its callbacks and display timing in the setup
// step, before the first frame reaches it.
#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "analysis/datecodedetector.h"
#include "media/pipeline.h"

namespace kalvio {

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
    // through the detector. `setup` runs after the reset and before any frame flows (what it
    // throws goes to the caller). Hands the pipeline back prerolled; null when the file holds no
    // DV or cannot be read, LastError() then says so in French.
    TPipeline* BuildScanGraph(const QString& source, const std::function<void(Tdv_sceneDetect&)>& setup = {});
    const QString& LastError() const { return error_; }

private:
    TPipeline* fail(const QString& error);

    TPipeline graph_;
    Tdv_sceneDetect detector_;
    QString error_;
};

} // namespace kalvio
