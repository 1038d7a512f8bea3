// Follows the frames of a capture in order and tells, for each, what its timecode and recording
// date say of the frames around it: frames the capture dropped (a timecode that skips ahead of
// the previous one inside the same recording), a timecode repeated, a timecode that breaks off
// otherwise, a short run of frames without a recording date between frames that have one.
// Recordings are broken as the datecode scene detector cuts scenes: the recording date jumping by
// more than five seconds, disappearing, or coming back after more than twelve frames, or the
// picture or sound format changing.
#pragma once

#include <cstdint>
#include <deque>

#include "dv/dvframemeta.h"

namespace kalvio {

struct TDVSequenceMarks {
    uint32_t frame = 0;            // its number, counted from the first frame added
    bool recordingStart = false;   // a new recording begins here (the first frame too)
    uint32_t droppedBefore = 0;    // frames missing between the previous timecode and this one
    bool timecodeRepeated = false; // the same timecode as the frame before
    bool timecodeBreak = false;    // follows neither by one nor by a short skip ahead
    bool dateMissing = false;      // undated, in a short run between dated frames
};

class TDVSequenceTracker {
public:
    // The datecode scene detector's rules.
    static constexpr double JumpSeconds = 5;
    static constexpr uint32_t GapFrames = 12;

    // The next frame: its packs and its timecode's drop-frame flag.
    void Add(const DVFrameMeta& meta, bool dropFrame);
    // No frame comes any more: the marks of every frame added are final.
    void Finish();
    // The marks of the oldest frame not taken yet, once they are final (at most GapFrames + 1
    // frames after it was added); false when there is none.
    bool Take(TDVSequenceMarks& marks);

private:
    struct Format {
        bool valid = false, wide = false, is525 = false;
        uint32_t rate = 0, bits = 0;
    };
    bool startsRecording(const DVFrameMeta& meta);
    void followTimecode(const DVFrameMeta& meta, bool dropFrame, bool newRecording, TDVSequenceMarks& marks);

    uint32_t added_ = 0;
    std::deque<TDVSequenceMarks> pending_;
    size_t final_ = 0; // pending frames whose marks are final, from the front

    // Recording breaks.
    bool first_ = true;
    bool previousDated_ = false;
    bool reference_ = false;
    double lastDate_ = 0;
    uint32_t recordingStartFrame_ = 0;
    Format current_, recordingFormat_;
    bool is525_ = false;

    // Timecodes.
    bool hasLastTimecode_ = false;
    int64_t lastTimecodeFrame_ = 0; // the timecode as a frame count
    uint32_t lastTimecodeIndex_ = 0;

    // The undated run being followed: since the last dated frame.
    bool datedSeen_ = false;
    uint32_t undatedRun_ = 0;
};

// A timecode as a count of frames since 00:00:00:00, at 25 or 30 frames a second; with drop-frame
// numbering (30 only) the labels 00 and 01 of each minute but every tenth are skipped. -1 when
// its fields are no timecode of that rate (a frame label past the rate, a skipped label).
int64_t DVTimecodeFrames(const TDVTimecode& tc, int fps, bool dropFrame);

} // namespace kalvio
