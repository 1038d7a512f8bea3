// The information a datecode detector keeps for one DV frame.
#pragma once

#include <cstdint>

#include "dv/dvcodes.h"
#include "text/datetime.h"

namespace kalvio {

struct TDVFrameInfo {
    uint32_t frameNumber = 0;  // frames since the pipeline started (DV frames only)
    uint8_t dateValid = 0;     // recording date and time found and a valid date-time
    uint8_t timecodeValid = 0; // timecode pack found
    uint8_t formatValid = 0;   // audio source pack and video source control pack both found
    TDateTime dateTime = 0;    // 0 when not valid
    TDVTimecode timecode;
    uint8_t wide = 0;      // 16:9
    uint8_t system525 = 0; // 525/60
    uint32_t sampleRate = 0;
    uint32_t bitsPerSample = 0;
    uint32_t channels = 0;
};

// The first 480 bytes (header, subcode and VAUX blocks) of each DIF sequence of the latest
// frame, with the number of the sample it came from.
constexpr int METADATA_BLOCK_BYTES = 480;
constexpr int METADATA_SLOTS = 12;
struct TMetadataBlock {
    uint8_t bytes[METADATA_BLOCK_BYTES] = {};
    int64_t sampleNumber = -1;
};

} // namespace kalvio
