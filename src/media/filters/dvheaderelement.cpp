// kalviodvheader: the DV header filter as an in-place element on video/x-dv. Each frame is
// rewritten with the record it carries (KalvioFrameMeta), never with what the detector saw last.
#include <gst/base/gstbasetransform.h>

#include "media/filters/dvheader.h"
#include "media/filters/elements.h"
#include "media/filters/framemeta.h"

using namespace kalvio;

struct KalvioDvHeader {
    GstBaseTransform parent;
    // Borrowed: set through the "dvheader" property and never deleted here, so the object must
    // outlive its use by this element. Null turns the element into a plain pass-through.
    Tdv_DVheader* header;
};
struct KalvioDvHeaderClass {
    GstBaseTransformClass parent_class;
};

G_DEFINE_TYPE(KalvioDvHeader, kalvio_dv_header, GST_TYPE_BASE_TRANSFORM)

namespace {

enum { PROP_0, PROP_DVHEADER };

GstStaticPadTemplate headerSinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-dv"));
GstStaticPadTemplate headerSrcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-dv"));

KalvioDvHeader* asHeader(gpointer p) { return reinterpret_cast<KalvioDvHeader*>(p); }

// Stores the bare pointer without taking ownership; setting null detaches the filter.
void headerSetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    if (id == PROP_DVHEADER)
        asHeader(object)->header = static_cast<Tdv_DVheader*>(g_value_get_pointer(value));
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

void headerGetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    if (id == PROP_DVHEADER)
        g_value_set_pointer(value, asHeader(object)->header);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

// Returns GST_FLOW_OK on every path: a missing filter or a buffer that can't be mapped lets the
// frame go on unmodified instead of stopping the stream.
GstFlowReturn headerTransformIp(GstBaseTransform* trans, GstBuffer* buffer)
{
    auto* h = asHeader(trans)->header;
    if (!h) return GST_FLOW_OK;
    // The record is looked up on this very buffer, so it stays matched to its frame however many
    // frames are queued upstream.
    const KalvioFrameMeta* meta = GetFrameMeta(buffer);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) return GST_FLOW_OK;
    // A frame without a record is still handed over, with null blocks and a count of 0. The filter
    // edits the mapped bytes directly.
    h->Transform(map.data, map.size, meta ? meta->blocks : nullptr, meta ? meta->blockCount : 0);
    gst_buffer_unmap(buffer, &map);
    return GST_FLOW_OK;
}

} // namespace

static void kalvio_dv_header_class_init(KalvioDvHeaderClass* klass)
{
    auto* gobject = G_OBJECT_CLASS(klass);
    gobject->set_property = headerSetProperty;
    gobject->get_property = headerGetProperty;
    g_object_class_install_property(
        gobject, PROP_DVHEADER,
        g_param_spec_pointer("dvheader", "dvheader", "Tdv_DVheader*", GParamFlags(G_PARAM_READWRITE)));
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, Tdv_DVheader::FilterName, "Filter/Video",
                                          "Rewrites the packs of DV frames", Tdv_DVheader::ClassId);
    gst_element_class_add_static_pad_template(element, &headerSinkTemplate);
    gst_element_class_add_static_pad_template(element, &headerSrcTemplate);
    auto* base = GST_BASE_TRANSFORM_CLASS(klass);
    base->transform_ip = headerTransformIp;
    // Both pads carry the same caps, so passthrough on equal caps would bypass the rewriting.
    base->passthrough_on_same_caps = FALSE;
}

// Starts with no filter attached. In-place mode makes the base class use transform_ip and supply a
// writable buffer.
static void kalvio_dv_header_init(KalvioDvHeader* self)
{
    self->header = nullptr;
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), TRUE);
}

GType kalvio::DVHeaderType() { return kalvio_dv_header_get_type(); }
