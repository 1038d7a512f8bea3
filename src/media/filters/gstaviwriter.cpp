/*
 * Wraps the collecting element and a fakesink in a bin, so that a pipeline sees a single sink
 * element that writes AVI files. Pads requested from the bin are ghosts of pads requested from the
 * inner element, and the properties are passed on to it by name. Frames and sound therefore go
 * straight to the inner element, whose progress buffers end in the fakesink.
 */
#include "media/filters/gstaviwriter.h"

#include "media/filters/elementclass.h"
#include "media/filters/gstavimux.h"
#include "media/filters/plugin.h"

using namespace kalvio;

// Both children are plain pointers; the bin holds the references.
struct _KalvioAviWriter {
    GstBin parent;
    GstElement* mux;
    GstElement* sink;
};

G_DEFINE_TYPE(KalvioAviWriter, kalvio_avi_writer, GST_TYPE_BIN)
GST_ELEMENT_REGISTER_DEFINE(kalviaviwriter, AVIWRITER_FACTORY, GST_RANK_NONE, KALVIO_TYPE_AVI_WRITER)

namespace {

// Every property is the collecting element's.
void writerSetProperty(GObject* object, guint, const GValue* value, GParamSpec* pspec)
{
    // Passed on by name, so the ids of the two classes need not agree. The inner element exists
    // from the instance init on, before a property can be set.
    g_object_set_property(G_OBJECT(KALVIO_AVI_WRITER(object)->mux), g_param_spec_get_name(pspec), value);
}

void writerGetProperty(GObject* object, guint, GValue* value, GParamSpec* pspec)
{
    g_object_get_property(G_OBJECT(KALVIO_AVI_WRITER(object)->mux), g_param_spec_get_name(pspec), value);
}

// Asks the inner element first and gives the ghost the name it chose, so names match on both
// sides. Null from there, as for a second video pad, is passed on.
GstPad* writerRequestNewPad(GstElement* element, GstPadTemplate* templ, const gchar* name, const GstCaps* caps)
{
    KalvioAviWriter* self = KALVIO_AVI_WRITER(element);
    GstPadTemplate* inner = gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(self->mux),
                                                               IsAviVideoTemplate(templ) ? "video_%u" : "audio_%u");
    GstPad* target = gst_element_request_pad(self->mux, inner, name, caps);
    if (!target) return nullptr;
    gchar* padName = gst_pad_get_name(target);
    GstPad* ghost = gst_ghost_pad_new_from_template(padName, target, templ);
    g_free(padName);
    // The ghost pad holds its own reference on the target.
    gst_object_unref(target);
    // A pad added after the bin has left the NULL state has to be activated by hand, or it would
    // refuse data.
    if (GST_STATE(element) > GST_STATE_NULL) gst_pad_set_active(ghost, TRUE);
    gst_element_add_pad(element, ghost);
    return ghost;
}

void writerReleasePad(GstElement* element, GstPad* pad)
{
    KalvioAviWriter* self = KALVIO_AVI_WRITER(element);
    // Fetched before the ghost is removed, since removal may destroy it and with it the way to the
    // inner pad.
    GstPad* target = gst_ghost_pad_get_target(GST_GHOST_PAD(pad));
    gst_element_remove_pad(element, pad);
    if (target) {
        gst_element_release_request_pad(self->mux, target);
        gst_object_unref(target);
    }
}

} // namespace

static void kalvio_avi_writer_class_init(KalvioAviWriterClass* klass)
{
    auto* gobject = G_OBJECT_CLASS(klass);
    gobject->set_property = writerSetProperty;
    gobject->get_property = writerGetProperty;
    InstallAviWriterProperties(gobject, true);
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Brezac AVI writer", "Sink/File",
                                          "Writes DV AVI files of type 1 or 2", "Kalvio");
    AddPadTemplate(element, "video_%u", GST_PAD_SINK, GST_PAD_REQUEST, KALVIO_AVI_VIDEO_CAPS);
    AddPadTemplate(element, "audio_%u", GST_PAD_SINK, GST_PAD_REQUEST, KALVIO_AVI_AUDIO_CAPS);
    element->request_new_pad = writerRequestNewPad;
    element->release_pad = writerReleasePad;
}

static void kalvio_avi_writer_init(KalvioAviWriter* self)
{
    self->mux = GST_ELEMENT(g_object_new(KALVIO_TYPE_AVI_MUX, "name", "avimux", nullptr));
    // Gives the inner source pad a peer, without which pushing the progress buffers would fail as
    // not linked. It also receives the end of stream, from which the bin reports that the file is
    // done.
    self->sink = gst_element_factory_make("fakesink", "progress");
    // Without sync the progress buffers are taken at once, so writing runs as fast as the data
    // comes and not at the pace of the clock.
    g_object_set(self->sink, "sync", FALSE, "enable-last-sample", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(self), self->mux, self->sink, nullptr);
    gst_element_link(self->mux, self->sink);
}
