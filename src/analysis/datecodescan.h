// The datecode scan of a DV file without a media pipeline: every frame of the file in order,
// each read only as far as its packs need (ReadFramePacks), goes to the datecode detector just
// as the pack source and the detector element hand it over in a pipeline: start, the frame
// duration of the file's system, the frames (a first DIF sequence, a whole frame, or an empty
// sample for a chunk that is no DV frame), stop. A scan reads a twelfth of each frame and
// decodes no picture, so starting the media framework would cost more than the scan itself.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

#include "analysis/datecodedetector.h"
#include "avi/dvframereader.h"

namespace kalvio {

class TDatecodeScan {
public:
    enum class TEnd { Ended, Aborted, ReadFailed };
    // Called every ProgressFrames frames with the number of frames done; false stops the scan.
    using TProgress = std::function<bool(uint64_t framesDone)>;
    static constexpr uint64_t ProgressFrames = 256;

    // Opens `path` (a DV AVI of type 1 or 2, or raw DV). False when it cannot be read or its
    // first frame is no DV frame; Error() then says so in French.
    bool Open(const QString& path);
    // The number of frames the file's indexes give (for a progress gauge), 0 before Open.
    uint64_t FrameCount() const { return frames_; }
    // Runs every frame through `detector`, which is stopped however the scan ends (its last
    // scene and stop callbacks run). A file cut short inside a frame the index still lists ends
    // the scan there, as the end of the stream; another read failure gives ReadFailed.
    TEnd Run(Tdv_sceneDetect& detector, const TProgress& progress = {});
    const QString& Error() const { return error_; }

private:
    TDVFrameReader reader_;
    std::vector<uint8_t> buffer_;
    uint64_t frames_ = 0;
    bool is525_ = false;
    QString error_;
};

} // namespace kalvio
