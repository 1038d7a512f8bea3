// Reads every frame of a DV file whole (an AVI file of type 1 or 2, or a raw .dv file) and tells
// the health of each and of the whole: the frames' damage, the frames the capture dropped, the
// repeated timecodes, the frames without their recording date. Frames are handed on in order,
// each once the frames after it settled its marks.
#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "dv/dvhealth.h"

namespace kalvio {

struct TDVHealthScanOptions {
    uint32_t from = 0;           // the first frame read
    uint32_t count = 0xFFFFFFFF; // at most that many frames
    // Each frame, in order; empty: none handed on.
    std::function<void(const TDVFrameHealth& frame)> onFrame;
    // Before each batch of frames (a few hundred): the frames read so far and the frames the
    // file announces (0 when unknown); false stops the scan, which then answers what it read.
    std::function<bool(uint64_t done, uint64_t total)> onProgress;
};

struct TDVHealthScan {
    bool ok = false;      // the file was read to its end (or to `count`, or to a stop)
    bool stopped = false; // onProgress asked to stop
    QString error;        // why it could not be read, in French
    TDVHealth health;
};

TDVHealthScan ScanDVHealth(const QString& path, const TDVHealthScanOptions& options = {});

} // namespace kalvio
