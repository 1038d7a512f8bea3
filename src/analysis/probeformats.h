// What the file probe learns of a file: its streams' formats and durations and the packs of the
// first DV frame. One set for the process, read under the entry lock.
#pragma once

#include <cstdint>

#include <QString>

#include "avi/streamformats.h"
#include "dv/dvcodes.h"
#include "text/datetime.h"

namespace kalvio {

struct TProbeResults {
    bool videoFound = false;
    TVideoFormat video;
    int64_t videoDuration = 0; // 100-ns units
    bool audioFound = false;
    TWaveFormat audio;
    int64_t audioDuration = 0;
    bool interleavedFound = false;
    uint8_t dvFormatBlock[32] = {};
    bool dvFound = false;
    int32_t streamCount = 0;
    bool firstDateValid = false;
    TDateTime firstDateTime = 0;
    bool firstTimecodeValid = false;
    TDVTimecode firstTimecode;
    bool firstWide = false;
    bool rawDV = false; // a raw DV file, not an AVI file
};

// The probe as the file entry sees it; the media layer provides the real one.
class IFileProbe {
public:
    virtual ~IFileProbe() = default;
    // Plays the first frame of every stream of the file. With handlerOverride ≠ 0 the file is
    // read as if its video stream header named that four-character handler (the file itself is
    // not changed). False when the file could not be loaded or an interleaved stream could not
    // be demultiplexed.
    virtual bool Probe(const QString& path, uint32_t handlerOverride = 0) = 0;
    virtual const TProbeResults& Results() const = 0;
};

} // namespace kalvio
