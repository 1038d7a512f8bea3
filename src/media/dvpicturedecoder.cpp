/*
 * Runs one DV decoder element between two bare pads, with no source or sink element around it.
 * Open builds and starts that small pipeline, then Decode pushes one buffer through source_, and
 * the picture comes back through pictureArrived before the push returns. The caps event has to
 * arrive first, since it fills the info_ that pictures are mapped with. onPicture_ and delivered_
 * carry one call's handler and result between Decode and the callback; no lock guards them, so
 * calls on one object must not overlap.
 */
#include "media/dvpicturedecoder.h"

#include "media/filters/gstdvdecode.h"
#include "media/filters/plugin.h"
#include "media/gstsetup.h"
#include "media/pipeline.h"

namespace kalvio {

TDVPictureDecoder::~TDVPictureDecoder() { Close(); }

GstFlowReturn TDVPictureDecoder::pictureArrived(GstPad* pad, GstObject*, GstBuffer* buffer)
{
    auto* self = static_cast<TDVPictureDecoder*>(gst_pad_get_element_private(pad));
    GstVideoFrame picture;
    // May hand back a copy when the buffer is shared, so the pointer is replaced and the unref
    // below releases whichever buffer is held by then.
    if (self->writable_) buffer = gst_buffer_make_writable(buffer);
    const GstMapFlags flags = self->writable_ ? GST_MAP_READWRITE : GST_MAP_READ;
    // A picture that has no usable caps or cannot be mapped is let go with GST_FLOW_OK: Decode
    // then reports NoPicture and the stream goes on.
    if (self->hasInfo_ && self->onPicture_ && gst_video_frame_map(&picture, &self->info_, buffer, flags)) {
        (*self->onPicture_)(picture);
        gst_video_frame_unmap(&picture);
        self->delivered_ = true;
    }
    gst_buffer_unref(buffer);
    return GST_FLOW_OK;
}

gboolean TDVPictureDecoder::eventArrived(GstPad* pad, GstObject*, GstEvent* event)
{
    auto* self = static_cast<TDVPictureDecoder*>(gst_pad_get_element_private(pad));
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        self->hasInfo_ = caps && gst_video_info_from_caps(&self->info_, caps);
    }
    // The event function owns its event, and nothing lies downstream, so every event ends here.
    gst_event_unref(event);
    return TRUE;
}

// The pictures are mapped through their video meta: the decoder hands on its own memory.
gboolean TDVPictureDecoder::queryArrived(GstPad* pad, GstObject* parent, GstQuery* query)
{
    if (GST_QUERY_TYPE(query) != GST_QUERY_ALLOCATION) return gst_pad_query_default(pad, parent, query);
    gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
    return TRUE;
}

bool TDVPictureDecoder::Open(bool is525, bool writable)
{
    Close();
    writable_ = writable;
    if (!EnsureMediaFramework()) return false;
    fpsN_ = is525 ? 30000 : 25;
    fpsD_ = is525 ? 1001 : 1;
    bin_ = gst_pipeline_new("dvpicturedecoder");
    GstElement* decoder = gst_element_factory_make(DVDECODE_FACTORY, nullptr);
    if (!bin_ || !decoder) {
        // No bin has taken the element yet, so its floating reference is sunk and dropped here.
        if (decoder) gst_object_unref(gst_object_ref_sink(decoder));
        Close();
        return false;
    }
    gst_bin_add(GST_BIN(bin_), decoder);
    decoder_ = decoder;
    // The caller decodes on as many threads as it wants: each decoder works on its own.
    g_object_set(decoder, "max-threads", 1, nullptr);
    gst_pipeline_use_clock(GST_PIPELINE(bin_), nullptr);

    source_ = gst_pad_new("frames", GST_PAD_SRC);
    // Any pictures, and the caps of a stream whose aspect changes on the way.
    static GstStaticPadTemplate pictures =
        GST_STATIC_PAD_TEMPLATE("pictures", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
    sink_ = gst_pad_new_from_static_template(&pictures, "pictures");
    gst_pad_set_element_private(sink_, this);
    gst_pad_set_chain_function(sink_, &TDVPictureDecoder::pictureArrived);
    gst_pad_set_event_function(sink_, &TDVPictureDecoder::eventArrived);
    gst_pad_set_query_function(sink_, &TDVPictureDecoder::queryArrived);
    GstPad* in = gst_element_get_static_pad(decoder, "sink");
    GstPad* out = gst_element_get_static_pad(decoder, "src");
    const bool linked = gst_pad_link(source_, in) == GST_PAD_LINK_OK && gst_pad_link(out, sink_) == GST_PAD_LINK_OK;
    gst_object_unref(in);
    gst_object_unref(out);
    // Downstream goes first: a pad refuses data until it is active, so the sink must be ready
    // before the decoder runs and the source can push.
    if (!linked || !gst_pad_set_active(sink_, TRUE)
        || gst_element_set_state(bin_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE
        || !gst_pad_set_active(source_, TRUE)) {
        Close();
        return false;
    }
    GstCaps* caps =
        gst_caps_new_simple("video/x-dv", "systemstream", G_TYPE_BOOLEAN, FALSE, "width", G_TYPE_INT, 720, "height",
                            G_TYPE_INT, is525 ? 480 : 576, "framerate", GST_TYPE_FRACTION, fpsN_, fpsD_, nullptr);
    const bool started = TPipeline::StartPushedStream(source_, caps, "kalvio-dv-pictures");
    gst_caps_unref(caps);
    if (!started) {
        Close();
        return false;
    }
    return true;
}

// Copes with a half-built decoder and with repeated calls, as each pointer is cleared once
// released; Open relies on this for its failures and for reopening.
void TDVPictureDecoder::Close()
{
    if (bin_) {
        gst_element_set_state(bin_, GST_STATE_NULL);
        gst_object_unref(bin_);
        bin_ = nullptr;
        decoder_ = nullptr;
    }
    for (GstPad** pad : {&source_, &sink_}) {
        if (!*pad) continue;
        gst_pad_set_active(*pad, FALSE);
        gst_object_unref(*pad);
        *pad = nullptr;
    }
    hasInfo_ = false;
}

TDVPictureDecoder::TResult TDVPictureDecoder::Decode(size_t size, const TFrameReader& read, int64_t number,
                                                     const TPictureHandler& onPicture, const TDVSegmentSet* only)
{
    // A negative number would wrap to a huge timestamp in the unsigned conversion below.
    if (!source_ || size == 0 || number < 0) return TResult::Failed;
    GstBuffer* buffer = NewDVDecoderInput(size);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        if (buffer) gst_buffer_unref(buffer);
        return TResult::Failed;
    }
    const bool filled = read(map.data);
    gst_buffer_unmap(buffer, &map);
    if (!filled) {
        gst_buffer_unref(buffer);
        return TResult::ReadFailed;
    }
    // Computed from the frame number, so rounding does not add up: frame 30 at 30000/1001 starts
    // at exactly 1.001 s, while thirty durations of 33366666 ns would fall 20 ns short.
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(guint64(number), GST_SECOND * guint64(fpsD_), guint64(fpsN_));
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(GST_SECOND, guint64(fpsD_), guint64(fpsN_));
    onPicture_ = &onPicture;
    delivered_ = false;
    // Set for this push only; left in place, it would also limit a later frame meant to be decoded
    // whole.
    DVDecodeOnlySegments(decoder_, only);
    // The push takes over the buffer whatever it returns, so there is no unref after it.
    const GstFlowReturn flow = gst_pad_push(source_, buffer);
    DVDecodeOnlySegments(decoder_, nullptr);
    onPicture_ = nullptr;
    // The flow is judged first: an error gives Failed even if the handler has already had a
    // picture.
    if (flow != GST_FLOW_OK) return TResult::Failed;
    return delivered_ ? TResult::Picture : TResult::NoPicture;
}

} // namespace kalvio
