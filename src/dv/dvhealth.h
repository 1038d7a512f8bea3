// The health of a whole capture: what the frames' damage and the sequence of their timecodes and
// dates add up to, with the runs of damaged frames and the places where frames were dropped.
#pragma once

#include <cstdint>
#include <vector>

#include "dv/dvdamage.h"
#include "dv/dvframemeta.h"
#include "dv/dvsequencetracker.h"

namespace kalvio {

// Everything known of one frame once the frames after it were seen.
struct TDVFrameHealth {
    uint32_t frame = 0; // its number in the file
    bool isDV = false;  // a frame of DV size: the fields below are set
    DVFrameMeta meta;
    bool dropFrame = false; // the timecode's drop-frame flag
    TDVFrameDamage damage;
    TDVSequenceMarks marks;
};

// Where a frame is on the tape: its timecode and recording date when it has them.
struct TDVFramePlace {
    uint32_t frame = 0;
    bool hasTimecode = false;
    TDVTimecode timecode;
    bool hasDatecode = false;
    TDVRecDateTime recDateTime;
};

struct TDVDamagedRun {
    TDVFramePlace first; // its first frame
    uint32_t last = 0;   // its last frame
};

struct TDVDroppedFrames {
    TDVFramePlace after; // the first frame after the gap
    uint32_t count = 0;
};

struct TDVHealth {
    uint32_t frames = 0;      // DV frames read
    uint32_t otherFrames = 0; // video frames of another size
    uint32_t damagedFrames = 0;
    uint32_t fullyConcealed = 0;
    uint64_t damagedBlocks = 0;
    uint64_t unconcealedBlocks = 0;
    uint64_t audioErrors = 0;
    uint32_t droppedFrames = 0;
    uint32_t repeatedTimecodes = 0;
    uint32_t timecodeBreaks = 0;
    uint32_t dateMissing = 0;
    std::vector<TDVDamagedRun> runs;
    std::vector<TDVDroppedFrames> drops;
};

// Adds up frames handed in order.
class TDVHealthCounter {
public:
    void Add(const TDVFrameHealth& frame);
    const TDVHealth& Result() const { return health_; }

private:
    TDVHealth health_;
    bool inRun_ = false;
};

TDVFramePlace DVFramePlace(const TDVFrameHealth& frame);

} // namespace kalvio
