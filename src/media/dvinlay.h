// The burned-in datecode of a stream of whole DV frames, decoded, drawn on and coded again on
// several threads at once. Each frame is decoded through the DV decoder element the pipelines
// use (its own decoder a thread, on that thread), drawn on by the overlay in frame order (the
// overlay counts frames and keeps the text's countdown), and its segments under the text coded
// again from the drawn picture (ReencodeDVArea): every other byte is the source frame's. The
// frames come back in their order, as the chain decoder → overlay → segment coder gives them.
//
// A frame whose own header and VAUX source pack tell the decoder its system (DecodesAlone) takes
// the overlay's turn before it is decoded: only the segments under the text are then decoded
// (DVSegmentsMeetingArea), and a frame without text is not decoded at all. Any other frame is
// decoded whole and takes its turn once its picture is there (the decoder may drop it).
//
// Frames carry their record (framemeta.h); pictures: I420 from 625/50 frames, Y41B from 525/60
// 4:1:1 frames, which the segment coder codes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <gst/gst.h>
#include <gst/video/video.h>

#include "analysis/overlay.h"
#include "dv/dvsegment.h"

namespace kalvio {

class TDVPictureDecoder;
class TOrderedWorkers;

class TDVInlay {
public:
    // Only the segments under the text are decoded and coded again: four threads keep up with
    // the writing of the file, and each thread more holds its decoder's pictures.
    static constexpr unsigned MaxThreads = 4;
    static constexpr size_t SlotsPerThread = 2;

    // Frame: the new frame is ready. Dropped: the decoder gave no picture (the frame goes no
    // further, as in the pipeline). DecoderFailed: the decoder stopped with an error.
    // DrawFailed: the overlay could not draw. CodeFailed: the picture or the frame is of no
    // shape the segment coder codes.
    enum class TOutcome { Frame, Dropped, DecoderFailed, DrawFailed, CodeFailed };

    // `frameDuration` of the stream in 100-ns units, 0 when unknown (the overlay's countdown).
    TDVInlay(Tdv_Superposer& superposer, int64_t frameDuration);
    ~TDVInlay();
    TDVInlay(const TDVInlay&) = delete;
    TDVInlay& operator=(const TDVInlay&) = delete;

    // `threads` decoders for the frames of a stream whose first frame is `first` (`size` bytes):
    // 0 for one a core (MaxThreads at most). Each decodes the first frame once, so that every
    // decoder, like the one decoder of a pipeline, knows the stream's system before the frames
    // that do not tell it (a damaged VAUX source pack). False when one cannot be made.
    bool Open(const uint8_t* first, size_t size, unsigned threads = 0);

    // True when a frame must be taken back before the next is posted.
    bool Full() const;
    // Frames posted and not taken back.
    bool Pending() const;
    // The next frame, a DV frame with its record; the reference is taken.
    void Post(GstBuffer* frame);
    // The oldest frame not taken back, once done: Frame gives the new frame in `out` (the
    // caller's reference), with the source frame's timestamps, flags and record.
    TOutcome TakeOldest(GstBuffer*& out);

    // True when the decoder gives `frame` a picture of its `system` whatever frames it saw
    // before: the overlay can then take the frame's turn before it is decoded, and only the
    // segments under the text need decoding.
    static bool DecodesAlone(const uint8_t* frame, size_t size, TDVVideoSystem& system);

private:
    struct TSlot {
        GstBuffer* in = nullptr;
        GstBuffer* out = nullptr;
        TOutcome outcome = TOutcome::Dropped;
    };
    void work(int64_t number, TSlot& slot, TDVPictureDecoder& decoder);
    void startOverlay(int width, int height); // in turn only
    TOutcome codeFrame(TSlot& slot, const GstMapInfo& in, const GstVideoFrame& picture,
                       const Tdv_Superposer::TArea& area, const TDVSegmentSet* under = nullptr);

    Tdv_Superposer& superposer_;
    const int64_t frameDuration_;
    int startedWidth_ = 0, startedHeight_ = 0; // the overlay's streaming size, in turn only
    std::vector<std::unique_ptr<TDVPictureDecoder>> decoders_;
    std::vector<TSlot> slots_;
    std::unique_ptr<TOrderedWorkers> workers_;
};

} // namespace kalvio
