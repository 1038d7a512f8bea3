// DV frames decoded one at a time on the calling thread, through the same decoder element the
// pipelines use (so the pictures have the same pixels): a frame pushed in comes back as its
// picture before Decode returns. One decoder works on one thread at a time; several decoders
// on several threads decode a file's frames in parallel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <gst/gst.h>
#include <gst/video/video.h>

#include "dv/dvsegment.h"

namespace kalvio {

class TDVPictureDecoder {
public:
    // Called with each decoded picture, mapped for reading (and writing when the decoder was
    // opened so), on the thread that called Decode.
    using TPictureHandler = std::function<void(const GstVideoFrame& picture)>;

    TDVPictureDecoder() = default;
    ~TDVPictureDecoder();
    TDVPictureDecoder(const TDVPictureDecoder&) = delete;
    TDVPictureDecoder& operator=(const TDVPictureDecoder&) = delete;

    // Builds the decoder for DV frames of 525/60 (is525) or 625/50, with its slices decoded on
    // the calling thread only. `writable`: the handler may draw into the pictures. False when it
    // cannot be built.
    bool Open(bool is525, bool writable = false);
    void Close();

    // Fills the frame's `size` bytes (a whole DV frame) into the decoder's buffer; false when it
    // cannot.
    using TFrameReader = std::function<bool(uint8_t* bytes)>;

    // Picture: the frame's picture went to the handler. NoPicture: the decoder dropped the frame
    // (as it drops a frame it cannot decode in a pipeline). ReadFailed: `read` failed. Failed:
    // the decoder stopped with an error (its stream cannot go on).
    enum class TResult { Picture, NoPicture, ReadFailed, Failed };
    // Decodes the frame `read` gives as frame `number` of the stream; its picture goes to
    // `onPicture`. With `only`, of a 25 Mbit/s frame only those video segments are decoded: the
    // picture's other macroblocks hold what its memory held.
    TResult Decode(size_t size, const TFrameReader& read, int64_t number, const TPictureHandler& onPicture,
                   const TDVSegmentSet* only = nullptr);

private:
    static GstFlowReturn pictureArrived(GstPad* pad, GstObject* parent, GstBuffer* buffer);
    static gboolean eventArrived(GstPad* pad, GstObject* parent, GstEvent* event);
    static gboolean queryArrived(GstPad* pad, GstObject* parent, GstQuery* query);

    GstElement* bin_ = nullptr;
    GstElement* decoder_ = nullptr; // in bin_
    GstPad* source_ = nullptr;      // pushes into the decoder
    GstPad* sink_ = nullptr;        // takes its pictures
    GstVideoInfo info_{};
    bool hasInfo_ = false;
    bool writable_ = false;
    gint fpsN_ = 25, fpsD_ = 1;
    const TPictureHandler* onPicture_ = nullptr;
    bool delivered_ = false;
};

} // namespace kalvio
