// What the file probe learns of a file: its streams' formats and durations and the packs of the
// first DV frame. One set for the process, read under the entry lock.
#pragma once

#include <cstdint>

#include <QString>

#include "dv/dvcodes.h"
#include "text/datetime.h"

namespace kalvio {

// The parts of a video information header the program reads.
struct TVideoFormat {
    int64_t avgTimePerFrame = 0; // 100-ns units
    uint32_t bitRate = 0;
    int32_t width = 0, height = 0;
    uint32_t compression = 0;    // four-character code
    uint16_t bitCount = 0;
    uint32_t sizeImage = 0;
};

// WAVEFORMATEX.
struct TWaveFormat {
    uint16_t formatTag = 0, channels = 0;
    uint32_t samplesPerSec = 0, avgBytesPerSec = 0;
    uint16_t blockAlign = 0, bitsPerSample = 0, cbSize = 0;
};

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
