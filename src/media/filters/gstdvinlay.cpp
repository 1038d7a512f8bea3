// kalviodvinlay: the DV frames' datecode burned in on several threads (TDVInlay). The streaming
// thread posts each frame and pushes the finished ones on, oldest first, waiting only when every
// slot is taken; a serialized event (the end of the stream among them) goes on after the frames
// before it, a flush drops the frames under way. The frames' caps go on as they came.
#include "media/filters/gstdvinlay.h"

#include <gst/gst.h>

#include "analysis/overlay.h"
#include "media/dvinlay.h"
#include "media/filters/elementclass.h"
#include "media/filters/plugin.h"
#include "text/timeunits.h"

using namespace kalvio;

struct _KalvioDvInlay {
    GstElement parent;
    GstPad* sink;
    GstPad* src;
    Tdv_Superposer* superposer; // under the object lock
    int64_t frameDuration;      // 100-ns units from the caps, 0 when unknown
    TDVInlay* inlay;            // the streaming thread's, made at the first frame
    GstFlowReturn failed;       // how pushing a frame on failed; OK while none did
};

G_DEFINE_TYPE(KalvioDvInlay, kalvio_dv_inlay, GST_TYPE_ELEMENT)
GST_ELEMENT_REGISTER_DEFINE(kalviodvinlay, DVINLAY_FACTORY, GST_RANK_NONE, KALVIO_TYPE_DV_INLAY)

namespace {

GstStaticPadTemplate inlaySinkTemplate = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-dv, systemstream = (boolean) false"));
GstStaticPadTemplate inlaySrcTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-dv, systemstream = (boolean) false"));

void dropInlay(KalvioDvInlay* self)
{
    delete self->inlay;
    self->inlay = nullptr;
    self->failed = GST_FLOW_OK;
}

GstFlowReturn takeOldest(KalvioDvInlay* self);

// The oldest frame under way taken back and pushed on; GST_FLOW_OK for a frame the decoder
// dropped. Once one failed, no frame goes on any more (the frames after it were under way
// already): every later one fails the same way, until a flush or a stop.
GstFlowReturn pushOldest(KalvioDvInlay* self)
{
    if (self->failed == GST_FLOW_OK) self->failed = takeOldest(self);
    return self->failed;
}

GstFlowReturn takeOldest(KalvioDvInlay* self)
{
    GstBuffer* out = nullptr;
    switch (self->inlay->TakeOldest(out)) {
    case TDVInlay::TOutcome::Frame: return gst_pad_push(self->src, out);
    case TDVInlay::TOutcome::Dropped: return GST_FLOW_OK;
    case TDVInlay::TOutcome::DecoderFailed:
        GST_ELEMENT_ERROR(self, STREAM, DECODE, ("Impossible de décoder l'image DV"), (nullptr));
        return GST_FLOW_ERROR;
    case TDVInlay::TOutcome::DrawFailed:
        GST_ELEMENT_ERROR(self, STREAM, FAILED, ("Impossible d'incruster le texte dans l'image"), (nullptr));
        return GST_FLOW_ERROR;
    case TDVInlay::TOutcome::CodeFailed: break;
    }
    GST_ELEMENT_ERROR(self, STREAM, FAILED, ("Impossible d'incruster le texte dans l'image DV"), (nullptr));
    return GST_FLOW_ERROR;
}

// Every frame under way pushed on, in order.
GstFlowReturn drain(KalvioDvInlay* self)
{
    GstFlowReturn flow = GST_FLOW_OK;
    while (flow == GST_FLOW_OK && self->inlay && self->inlay->Pending()) flow = pushOldest(self);
    return flow;
}

GstFlowReturn inlayChain(GstPad*, GstObject* parent, GstBuffer* buffer)
{
    KalvioDvInlay* self = KALVIO_DV_INLAY(parent);
    if (self->failed != GST_FLOW_OK) {
        gst_buffer_unref(buffer);
        return self->failed;
    }
    if (!self->inlay) {
        Tdv_Superposer* superposer = ReadLocked(self, self->superposer);
        if (!superposer) return gst_pad_push(self->src, buffer); // nothing to draw
        self->inlay = new TDVInlay(*superposer, self->frameDuration);
        GstMapInfo first;
        const bool mapped = gst_buffer_map(buffer, &first, GST_MAP_READ);
        const bool opened = mapped && self->inlay->Open(first.data, first.size);
        if (mapped) gst_buffer_unmap(buffer, &first);
        if (!opened) {
            dropInlay(self);
            gst_buffer_unref(buffer);
            GST_ELEMENT_ERROR(self, CORE, FAILED, ("Impossible de créer le décodeur DV"), (nullptr));
            return GST_FLOW_ERROR;
        }
    }
    GstFlowReturn flow = GST_FLOW_OK;
    while (flow == GST_FLOW_OK && self->inlay->Full()) flow = pushOldest(self);
    if (flow != GST_FLOW_OK) {
        gst_buffer_unref(buffer);
        return flow;
    }
    self->inlay->Post(buffer);
    return GST_FLOW_OK;
}

gboolean inlaySinkEvent(GstPad* pad, GstObject* parent, GstEvent* event)
{
    KalvioDvInlay* self = KALVIO_DV_INLAY(parent);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_CAPS: {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
        gint num = 0, den = 0;
        const bool rate = s && gst_structure_get_fraction(s, "framerate", &num, &den) && num > 0 && den > 0;
        self->frameDuration = rate ? kUnitsPerSecond * den / num : 0;
        break;
    }
    case GST_EVENT_FLUSH_STOP: dropInlay(self); break;
    default: break;
    }
    // The frames before it could not all go on (an error already posted, or a stop): the event
    // goes no further either, so that no end of stream follows a frame missing.
    if (GST_EVENT_IS_SERIALIZED(event) && GST_EVENT_TYPE(event) != GST_EVENT_FLUSH_STOP && drain(self) != GST_FLOW_OK) {
        gst_event_unref(event);
        return FALSE;
    }
    return gst_pad_event_default(pad, parent, event);
}

GstStateChangeReturn inlayChangeState(GstElement* element, GstStateChange transition)
{
    const GstStateChangeReturn ret = GST_ELEMENT_CLASS(kalvio_dv_inlay_parent_class)->change_state(element, transition);
    // The pads are inactive now: no streaming thread uses the frames under way.
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) dropInlay(KALVIO_DV_INLAY(element));
    return ret;
}

void inlayFinalize(GObject* object)
{
    dropInlay(KALVIO_DV_INLAY(object));
    FreeFieldProperties(object);
    G_OBJECT_CLASS(kalvio_dv_inlay_parent_class)->finalize(object);
}

} // namespace

static void kalvio_dv_inlay_class_init(KalvioDvInlayClass* klass)
{
    auto* gobject = G_OBJECT_CLASS(klass);
    gobject->finalize = inlayFinalize;
    InstallObjectProperty(gobject, "superposer", "Tdv_Superposer*", G_STRUCT_OFFSET(KalvioDvInlay, superposer));
    auto* element = GST_ELEMENT_CLASS(klass);
    element->change_state = inlayChangeState;
    gst_element_class_set_static_metadata(element, "Kalvio DV inlay", "Filter/Effect/Video",
                                          "Burns the datecode into DV frames, coding again only the parts drawn on",
                                          "Kalvio");
    gst_element_class_add_static_pad_template(element, &inlaySinkTemplate);
    gst_element_class_add_static_pad_template(element, &inlaySrcTemplate);
}

static void kalvio_dv_inlay_init(KalvioDvInlay* self)
{
    self->failed = GST_FLOW_OK;
    self->sink = gst_pad_new_from_static_template(&inlaySinkTemplate, "sink");
    gst_pad_set_chain_function(self->sink, inlayChain);
    gst_pad_set_event_function(self->sink, inlaySinkEvent);
    GST_PAD_SET_PROXY_CAPS(self->sink);
    gst_element_add_pad(GST_ELEMENT(self), self->sink);
    self->src = gst_pad_new_from_static_template(&inlaySrcTemplate, "src");
    GST_PAD_SET_PROXY_CAPS(self->src);
    gst_element_add_pad(GST_ELEMENT(self), self->src);
}
