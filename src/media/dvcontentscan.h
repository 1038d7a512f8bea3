// The content scan of a DV file without a media pipeline, its frames decoded on several threads
// at once. Each worker reads a frame, decodes it through the DV decoder element the pipeline
// scan uses and samples the picture as the detector does; the calling thread hands the samples
// to the detector in frame order, each frame numbered as the pipeline numbers it (its place in
// the stream). The cuts are therefore the pipeline scan's, found in a fraction of its time: the
// decoder works on one frame at a time and a picture's slices are too small to share out.
//
// Only files of the usual shape are scanned this way: every frame found through the file's
// indexes (or a raw DV file's length) and of the same whole DV frame size, its pictures decoded
// to a planar format. Open refuses any other, which the pipeline then scans.
#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "avi/dvframeindex.h"

namespace kalvio {

class TSceneDetectContenu;

class TDVContentScan {
public:
    enum class TEnd { Ended, Aborted, ReadFailed, DecoderFailed };
    // Called every ProgressFrames frames with the number of frames done; false stops the scan.
    using TProgress = std::function<bool(uint64_t framesDone)>;
    static constexpr uint64_t ProgressFrames = 256;
    static constexpr unsigned MaxThreads = 8;

    // False when `path` is no DV file of the usual shape (see above) or cannot be read.
    bool Open(const QString& path);
    uint64_t FrameCount() const { return uint64_t(index_.Count()); }

    // Every frame through `detector`, which is stopped however the scan ends (its last cut and
    // end callbacks run) once it has started. DecoderFailed: no decoder could be made (the
    // detector untouched), or one stopped with an error on the way.
    // `threads` decoders, 0 for one a core (MaxThreads at most).
    TEnd Run(TSceneDetectContenu& detector, const TProgress& progress = {}, unsigned threads = 0);

private:
    TDVFrameIndex index_;
    bool is525_ = false;
};

} // namespace kalvio
