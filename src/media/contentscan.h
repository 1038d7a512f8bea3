// The content scan pipeline: the file's video goes through the stamper, is decoded, converted
// to BGR pictures and examined by the content scene detector, then dropped.
//   source → avidemux → (video) queue → kalviostamper → decoder → videoconvert
//          → capsfilter video/x-raw,format=BGR → kalviocontenu "scenedetectContenu" → fakesink
// The decoder is kalviodvdecode for DV video (type 2), decodebin for anything else (type 1
// interleaved DV included).
#pragma once

#include <QString>

namespace kalvio {

class TPipeline;
class TSceneDetectContenu;
class TDV_MediaStamper;

constexpr int CONTENT_SCAN_PREROLL_MS = 20000;

// Empties `pipeline`, builds the scan of `source` into it, sets it to run without a clock and
// prerolls it. Returns `pipeline` ready to Play, or null when the file cannot be built or does
// not preroll (no video, unreadable, …). `stamper` may be null.
TPipeline* BuildContentScanGraph(TPipeline& pipeline, const QString& source, TSceneDetectContenu* detector,
                                 TDV_MediaStamper* stamper);

} // namespace kalvio
