/*
 * Wraps one GstPipeline at a time: Reset throws the whole of it away and makes a new one, so
 * element pointers handed out earlier are dead from then on. Elements go in through Add, are
 * linked directly or when their pads appear, and then state changes and seeks drive them. Results
 * come back over the bus, where WaitForEnd takes messages off and Interrupt wakes it by posting
 * one. Pad handlers live on the heap because the signals hold their raw addresses; they are
 * deleted only once the pipeline is down.
 */
#include "media/pipeline.h"

#include <QFile>

#include "media/gstsetup.h"
#include "text/timeunits.h"

namespace kalvio {

struct TPipeline::PadHandler {
    std::function<void(GstPad*)> fn;
    static void added(GstElement*, GstPad* pad, gpointer self)
    {
        // The signal fires for sink pads too; handlers expect only source pads.
        if (GST_PAD_IS_SRC(pad)) static_cast<PadHandler*>(self)->fn(pad);
    }
};

TPipeline::TPipeline()
{
    // Comes before Reset, which already creates a GStreamer object.
    EnsureMediaFramework();
    Reset();
}

TPipeline::~TPipeline()
{
    if (pipeline_) {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
    for (auto* h : handlers_) delete h;
}

void TPipeline::Reset()
{
    if (pipeline_) {
        // Going to NULL ends the streaming threads, so no pad-added signal can reach a handler
        // once it is deleted below.
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
    for (auto* h : handlers_) delete h;
    handlers_.clear();
    pipeline_ = gst_pipeline_new(nullptr);
    // An interrupt asked of the old pipeline does not carry over: its message stayed on the old
    // bus, and the flag is cleared here.
    g_atomic_int_set(&interrupted_, 0);
}

GstElement* TPipeline::Add(const char* factory, const char* name)
{
    GstElement* e = gst_element_factory_make(factory, name);
    if (!e) return nullptr;
    // The bin takes over the new element's floating reference, so the caller gets a borrowed
    // pointer and must not unref it.
    if (!gst_bin_add(GST_BIN(pipeline_), e)) return nullptr; // a name already taken
    return e;
}

GstElement* TPipeline::Element(const char* name) const
{
    GstElement* e = gst_bin_get_by_name(GST_BIN(pipeline_), name);
    if (e) gst_object_unref(e); // the pipeline keeps it
    return e;
}

void TPipeline::OnPad(GstElement* element, std::function<void(GstPad*)> handler)
{
    auto* h = new PadHandler{std::move(handler)};
    // Kept here until the pipeline is gone: the signal connected below does not own its data.
    handlers_.push_back(h);
    for (GstPad* pad : SourcePads(element)) {
        h->fn(pad);
        gst_object_unref(pad);
    }
    g_signal_connect(element, "pad-added", G_CALLBACK(&PadHandler::added), h);
}

std::vector<GstPad*> TPipeline::SourcePads(GstElement* element)
{
    std::vector<GstPad*> pads;
    GST_OBJECT_LOCK(element);
    // The reference taken under the lock keeps a pad alive even if the element removes it right
    // afterwards. The handlers run later, with the lock released, so they may call into the
    // element.
    for (GList* l = element->srcpads; l; l = l->next) pads.push_back(GST_PAD(gst_object_ref(l->data)));
    GST_OBJECT_UNLOCK(element);
    return pads;
}

bool TPipeline::Link(GstElement* from, GstElement* to) { return gst_element_link(from, to); }

bool TPipeline::LinkPad(GstPad* pad, GstElement* to)
{
    // Finds only a static pad named "sink"; an element that makes its sink pads on request gives
    // null, hence false.
    GstPad* sink = gst_element_get_static_pad(to, "sink");
    if (!sink) return false;
    const bool ok = GST_PAD_LINK_SUCCESSFUL(gst_pad_link(pad, sink));
    gst_object_unref(sink);
    return ok;
}

bool TPipeline::StartPushedStream(GstPad* source, GstCaps* caps, const char* streamId)
{
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    // GStreamer requires this order before the first buffer, and the first refusal skips the rest.
    // The caps event takes its own reference, so the caller still owns caps.
    return gst_pad_push_event(source, gst_event_new_stream_start(streamId))
           && gst_pad_push_event(source, gst_event_new_caps(caps))
           && gst_pad_push_event(source, gst_event_new_segment(&segment));
}

bool TPipeline::CanLink(GstPad* pad, GstElement* to)
{
    GstPad* sink = gst_element_get_static_pad(to, "sink");
    if (!sink) return false;
    GstCaps* offered = PadCaps(pad);
    GstCaps* accepted = gst_pad_query_caps(sink, nullptr);
    // Compares only, without linking. Two caps that overlap in a single format are enough.
    const bool ok = offered && accepted && gst_caps_can_intersect(offered, accepted);
    if (offered) gst_caps_unref(offered);
    if (accepted) gst_caps_unref(accepted);
    gst_object_unref(sink);
    return ok;
}

bool TPipeline::RenderLink(GstPad* pad, GstElement* to)
{
    GstElement* decode = gst_element_factory_make("decodebin", nullptr);
    if (!decode || !gst_bin_add(GST_BIN(pipeline_), decode)) return false;
    // The pipeline may be running already: the decoder has to catch up with its state before data
    // reaches it through the link.
    gst_element_sync_state_with_parent(decode);
    if (!LinkPad(pad, decode)) return false;
    OnPad(decode, [to](GstPad* out) {
        GstPad* sink = gst_element_get_static_pad(to, "sink");
        // The first decoded pad gets the sink; later ones, such as a second stream, find it linked
        // and are left alone.
        if (sink && !gst_pad_is_linked(sink)) gst_pad_link(out, sink);
        if (sink) gst_object_unref(sink);
    });
    // True means that the decoder took the pad; the link to the target follows once decodebin
    // exposes its output.
    return true;
}

GstCaps* TPipeline::PadCaps(GstPad* pad)
{
    GstCaps* caps = gst_pad_get_current_caps(pad);
    return caps ? caps : gst_pad_query_caps(pad, nullptr);
}

bool TPipeline::SetLocation(GstElement* element, const QString& path)
{
    if (!element) return false;
    g_object_set(element, "location", QFile::encodeName(path).constData(), nullptr);
    return true;
}

// An asynchronous change counts as success here, so true does not mean that the state has been
// reached.
bool TPipeline::Play() { return gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE; }

bool TPipeline::Pause() { return gst_element_set_state(pipeline_, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE; }

// READY rather than NULL: a pipeline flushes its bus on the way to NULL, and an error still queued
// there would be lost.
void TPipeline::Stop() { gst_element_set_state(pipeline_, GST_STATE_READY); }

bool TPipeline::Preroll(int timeoutMs)
{
    if (!Pause()) return false;
    GstState state;
    // A timeout gives ASYNC and a live source NO_PREROLL; both return false.
    return gst_element_get_state(pipeline_, &state, nullptr, GstClockTime(timeoutMs) * GST_MSECOND)
               == GST_STATE_CHANGE_SUCCESS
           && state == GST_STATE_PAUSED;
}

void TPipeline::UseNoClock() { gst_pipeline_use_clock(GST_PIPELINE(pipeline_), nullptr); }

void TPipeline::Interrupt()
{
    // Set before the message is posted, since WaitForEnd ignores an application message while the
    // flag is clear.
    g_atomic_int_set(&interrupted_, 1);
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_post(bus, gst_message_new_application(nullptr, gst_structure_new_empty("kalvio-interrupt")));
    gst_object_unref(bus);
}

TPipeline::Outcome TPipeline::WaitForEnd(int timeoutMs, QString* error)
{
    GstBus* bus = gst_element_get_bus(pipeline_);
    const GstClockTime timeout = timeoutMs < 0 ? GST_CLOCK_TIME_NONE : GstClockTime(timeoutMs) * GST_MSECOND;
    Outcome outcome = Outcome::TimedOut;
    for (;;) {
        // A timeout of 0 only polls. Messages of other types queued ahead of a match are discarded
        // by this call.
        GstMessage* m = gst_bus_timed_pop_filtered(
            bus, timeout, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_APPLICATION));
        if (!m) break;
        const GstMessageType type = GST_MESSAGE_TYPE(m);
        if (type == GST_MESSAGE_EOS) {
            outcome = Outcome::EndOfStream;
        } else if (type == GST_MESSAGE_ERROR) {
            if (error) *error = QStringLiteral("Erreur du pipeline: %1").arg(ErrorText(m));
            outcome = Outcome::Error;
        } else if (g_atomic_int_get(&interrupted_)) {
            outcome = Outcome::Stopped;
        } else {
            // An application message without an interrupt is dropped and the wait goes on.
            gst_message_unref(m);
            continue;
        }
        gst_message_unref(m);
        break;
    }
    gst_object_unref(bus);
    return outcome;
}

bool TPipeline::Duration(int64_t& hns) const
{
    gint64 ns = -1;
    if (!gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &ns) || ns < 0) return false;
    // Rounds down: 1 234 567 890 ns gives 12 345 678 units. On failure hns keeps its value.
    hns = HnsFromNs(GstClockTime(ns));
    return true;
}

bool TPipeline::Position(int64_t& hns) const
{
    gint64 ns = -1;
    if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &ns) || ns < 0) return false;
    hns = HnsFromNs(GstClockTime(ns));
    return true;
}

bool TPipeline::Seek(int64_t startHns, int64_t stopHns)
{
    // The flush drops data already under way. A negative stopHns leaves the stop of an earlier
    // seek in force.
    return gst_element_seek(pipeline_, 1.0, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            GST_SEEK_TYPE_SET, gint64(NsFromHns(startHns)),
                            stopHns < 0 ? GST_SEEK_TYPE_NONE : GST_SEEK_TYPE_SET,
                            stopHns < 0 ? -1 : gint64(NsFromHns(stopHns)));
}

bool TPipeline::SeekFrame(int64_t frame, double fps)
{
    // Frame 10 at 25 fps spans 4 000 000 to 4 400 000 units, so the seek goes to 4 200 000.
    if (fps <= 0) return false;
    // The middle of the frame's time span, so that rounding cannot land on its neighbour.
    return Seek(int64_t((double(frame) + 0.5) * kUnitsPerSecondF / fps));
}

bool TPipeline::SetAudioRate(GstElement* capsfilter, int rate)
{
    if (!capsfilter || rate <= 0) return false;
    GstCaps* caps = nullptr;
    g_object_get(capsfilter, "caps", &caps, nullptr);
    // The filter may share its caps, so a copy is changed. Null or ANY caps have no structure to
    // hold a rate and are replaced by plain audio/x-raw.
    GstCaps* updated = caps && !gst_caps_is_any(caps) ? gst_caps_copy(caps) : gst_caps_new_empty_simple("audio/x-raw");
    if (caps) gst_caps_unref(caps);
    gst_caps_set_simple(updated, "rate", G_TYPE_INT, rate, nullptr);
    g_object_set(capsfilter, "caps", updated, nullptr);
    gst_caps_unref(updated);
    return true;
}

QString TPipeline::ErrorText(GstMessage* error)
{
    GError* err = nullptr;
    gst_message_parse_error(error, &err, nullptr);
    const QString text = QString::fromUtf8(err ? err->message : "");
    if (err) g_error_free(err);
    return text;
}

} // namespace kalvio
