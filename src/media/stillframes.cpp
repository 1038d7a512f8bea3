/*
 * Turns a frame number into a picture by pushing that frame's DV bytes by hand into a small
 * GStreamer chain. Two parts with separate lifetimes must both be in place: the frame index,
 * filled by a worker that Index starts, and the chain built by Open. Index closes both parts
 * first, so it has to come before Open for the same file. Show stamps and pushes one frame;
 * sampleArrived runs inside that push and sets delivered_, which decides Show's answer.
 */
#include "media/stillframes.h"

#include <gst/app/gstappsink.h>

#include "analysis/datecodedetector.h"
#include "analysis/overlay.h"
#include "avi/dvframeindex.h"
#include "media/filters/gstdvdecode.h"
#include "media/filters/plugin.h"
#include "media/pipeline.h"
#include "media/viewchain.h"

namespace kalvio {

TStillFrames::TStillFrames() = default;

TStillFrames::~TStillFrames() { Close(); }

// The sample is released once the handler returns, so a handler that keeps the picture must take
// its own reference.
GstFlowReturn TStillFrames::sampleArrived(GstAppSink* sink, gpointer data)
{
    auto* self = static_cast<TStillFrames*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_ERROR;
    if (self->onSample_) self->onSample_(sample);
    self->delivered_ = true;
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void TStillFrames::Index(const QString& path)
{
    Close();
    // A long file's indexes take a while to read.
    index_ = std::make_unique<TDVFrameIndex>();
    // Close has just set this flag, and a worker started with it still set would be told to stop
    // at once.
    cancel_ = false;
    indexer_ = std::thread([this, path] {
        // The release store pairs with the acquire load in Ready, so a thread that sees true also
        // sees the filled index.
        if (index_->Build(path, cancel_)) ready_.store(true, std::memory_order_release);
    });
}

bool TStillFrames::Open(GstCaps* dvCaps, Tdv_sceneDetect* detector, Tdv_Superposer* superposer, TSampleHandler onSample)
{
    // Only the chain goes: the index, perhaps still being read, is kept.
    closeChain();
    if (!dvCaps || gst_caps_get_size(dvCaps) == 0) return false;
    const GstStructure* st = gst_caps_get_structure(dvCaps, 0);
    if (!gst_structure_get_fraction(st, "framerate", &fpsN_, &fpsD_) || fpsN_ <= 0 || fpsD_ <= 0) return false;
    onSample_ = std::move(onSample);

    // detector ! kalviodvdecode ! kalviobgrconvert ! BGR ! overlay ! appsink, as the playback chain.
    pipeline_ = gst_pipeline_new("stillframes");
    GstElement* detect = gst_element_factory_make(DETECTOR_FACTORY, nullptr);
    GstElement* decoder = gst_element_factory_make(DVDECODE_FACTORY, nullptr);
    GstElement* convert = gst_element_factory_make(ViewConverterFactory(true), nullptr);
    GstElement* format = gst_element_factory_make("capsfilter", nullptr);
    GstElement* overlay = gst_element_factory_make(OVERLAY_FACTORY, nullptr);
    sink_ = gst_element_factory_make("appsink", nullptr);
    GstElement* chain[] = {detect, decoder, convert, format, overlay, sink_};
    for (GstElement* e : chain) {
        if (!e) {
            // For an element already in the bin this takes and drops one reference, with no net
            // effect; for one not yet added it sinks the floating reference and frees it.
            for (GstElement* made : chain)
                if (made) gst_object_unref(gst_object_ref_sink(made));
            sink_ = nullptr;
            closeChain();
            return false;
        }
        gst_bin_add(GST_BIN(pipeline_), e);
    }
    g_object_set(detect, "detector", detector, nullptr);
    SetUpViewConverter(convert);
    GstCaps* bgr = NewViewPictureCaps();
    g_object_set(format, "caps", bgr, nullptr);
    gst_caps_unref(bgr);
    g_object_set(overlay, "superposer", superposer, nullptr);
    // No clock and no preroll: each frame pushed is rendered at once.
    g_object_set(sink_, "sync", FALSE, "async", FALSE, "enable-last-sample", FALSE, "emit-signals", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &TStillFrames::sampleArrived;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink_), &callbacks, this, nullptr);
    if (!gst_element_link_many(detect, decoder, convert, format, overlay, sink_, nullptr)
        || !startStream(dvCaps, detect)) {
        closeChain();
        return false;
    }
    return true;
}

bool TStillFrames::startStream(GstCaps* dvCaps, GstElement* head)
{
    gst_pipeline_use_clock(GST_PIPELINE(pipeline_), nullptr);
    // The elements' pads must be active before anything is pushed, hence the state change ahead of
    // the link and the first events.
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return false;
    source_ = gst_pad_new("still", GST_PAD_SRC);
    GstPad* sinkPad = gst_element_get_static_pad(head, "sink");
    const bool linked = gst_pad_set_active(source_, TRUE) && gst_pad_link(source_, sinkPad) == GST_PAD_LINK_OK;
    gst_object_unref(sinkPad);
    if (!linked) return false;
    return TPipeline::StartPushedStream(source_, dvCaps, "kalvio-still-frames");
}

// The decoder takes time stamps that go back for a reordering and would rewrite them: a frame
// before the last one shown starts the stream again.
bool TStillFrames::restart()
{
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    // A flush also clears the segment, so a new one must precede the next buffer; the caps stay in
    // force.
    return gst_pad_push_event(source_, gst_event_new_flush_start())
           && gst_pad_push_event(source_, gst_event_new_flush_stop(TRUE))
           && gst_pad_push_event(source_, gst_event_new_segment(&segment));
}

void TStillFrames::Close()
{
    cancel_ = true;
    if (indexer_.joinable()) indexer_.join();
    // Cleared after the join, since the worker could still set it until then.
    ready_ = false;
    index_.reset();
    closeChain();
}

void TStillFrames::closeChain()
{
    if (pipeline_) {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
        pipeline_ = nullptr;
    }
    sink_ = nullptr;
    if (source_) {
        gst_pad_set_active(source_, FALSE);
        gst_object_unref(source_);
        source_ = nullptr;
    }
    onSample_ = nullptr;
    lastShown_ = -1;
}

int64_t TStillFrames::FrameCount() const { return Ready() ? index_->Count() : 0; }

bool TStillFrames::Show(int64_t number)
{
    if (!Ready() || !source_ || number < 0 || number >= index_->Count()) return false;
    const uint32_t size = index_->Size(number);
    GstBuffer* buffer = NewDVDecoderInput(size);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        if (buffer) gst_buffer_unref(buffer);
        return false;
    }
    const bool read = index_->Read(number, map.data);
    gst_buffer_unmap(buffer, &map);
    if (!read) {
        gst_buffer_unref(buffer);
        return false;
    }
    // Computed from the frame number, so rounding does not add up: at 30000/1001, frame 30 falls
    // at 1.001 s exactly, while thirty durations of 33366666 ns would end 20 ns short.
    GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(guint64(number), GST_SECOND * guint64(fpsD_), guint64(fpsN_));
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(GST_SECOND, guint64(fpsD_), guint64(fpsN_));
    // After frame 10, frame 11 or 40 goes straight in, while 9, or 10 again, restarts the stream
    // first.
    if (number <= lastShown_ && !restart()) {
        gst_buffer_unref(buffer);
        return false;
    }
    lastShown_ = number;
    delivered_ = false;
    // The push takes the buffer over whatever the result, so it is not released here.
    const GstFlowReturn flow = gst_pad_push(source_, buffer);
    return flow == GST_FLOW_OK && delivered_;
}

} // namespace kalvio
