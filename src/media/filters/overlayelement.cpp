// The datecode overlay as an element: in place on video/x-raw in BGR (playback: the picture is
// copied into the overlay's drawing surface anyway, it keeps the still image, so writing the
// result back into the same buffer costs no more than a fresh output buffer and saves its
// allocation) or in the DV decoder's planar formats I420, Y41B and Y42B (the conversions: only
// the pixels of the text are written). The base class makes a shared buffer writable first. The record of the frame comes from the
// buffer's own meta, never from the detector's latest frame: decoders and queues upstream hold
// frames back, so the latest frame seen there is not the one drawn here.
#include <gst/base/gstbasetransform.h>
#include <gst/video/video.h>

#include "media/filters/elements.h"
#include "media/filters/framemeta.h"
#include "media/filters/overlay.h"
#include "text/timeunits.h"

using namespace kalvio;

struct KalvioOverlay {
    GstBaseTransform parent;
    Tdv_Superposer* superposer;
    GstVideoInfo info;
    gboolean hasInfo;
    gboolean started; // Start was called for this run and these caps
};
struct KalvioOverlayClass {
    GstBaseTransformClass parent_class;
};

G_DEFINE_TYPE(KalvioOverlay, kalvio_overlay, GST_TYPE_BASE_TRANSFORM)

namespace {

enum { PROP_SUPERPOSER = 1 };

#define OVERLAY_CAPS "video/x-raw,format=(string){BGR,I420,Y41B,Y42B}"

GstStaticPadTemplate overlaySinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(OVERLAY_CAPS));
GstStaticPadTemplate overlaySrcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(OVERLAY_CAPS));

KalvioOverlay* asOverlay(gpointer p) { return reinterpret_cast<KalvioOverlay*>(p); }

void overlaySetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    if (id == PROP_SUPERPOSER) {
        auto* self = asOverlay(object);
        GST_OBJECT_LOCK(self);
        self->superposer = static_cast<Tdv_Superposer*>(g_value_get_pointer(value));
        self->started = FALSE;
        GST_OBJECT_UNLOCK(self);
    } else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

void overlayGetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    if (id == PROP_SUPERPOSER)
        g_value_set_pointer(value, asOverlay(object)->superposer);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

gboolean overlayStart(GstBaseTransform* trans)
{
    asOverlay(trans)->started = FALSE;
    return TRUE;
}

// Streaming start of the overlay: the frame size and duration are known once the caps are.
void startOverlay(KalvioOverlay* self)
{
    if (!self->superposer || !self->hasInfo) return;
    const gint num = GST_VIDEO_INFO_FPS_N(&self->info), den = GST_VIDEO_INFO_FPS_D(&self->info);
    const int64_t frameDuration = num > 0 && den > 0 ? kUnitsPerSecond * den / num : 0;
    self->started =
        self->superposer->Start(GST_VIDEO_INFO_WIDTH(&self->info), GST_VIDEO_INFO_HEIGHT(&self->info), frameDuration);
}

gboolean overlaySetCaps(GstBaseTransform* trans, GstCaps* incaps, GstCaps*)
{
    auto* self = asOverlay(trans);
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, incaps)) return FALSE;
    // The same caps again (renegotiation) do not restart the countdown or the frame count.
    const bool same = self->hasInfo && GST_VIDEO_INFO_WIDTH(&info) == GST_VIDEO_INFO_WIDTH(&self->info)
                      && GST_VIDEO_INFO_HEIGHT(&info) == GST_VIDEO_INFO_HEIGHT(&self->info)
                      && GST_VIDEO_INFO_FPS_N(&info) == GST_VIDEO_INFO_FPS_N(&self->info)
                      && GST_VIDEO_INFO_FPS_D(&info) == GST_VIDEO_INFO_FPS_D(&self->info);
    self->info = info;
    self->hasInfo = TRUE;
    if (!same) self->started = FALSE;
    return TRUE;
}

GstFlowReturn overlayTransformIp(GstBaseTransform* trans, GstBuffer* buffer)
{
    auto* self = asOverlay(trans);
    GST_OBJECT_LOCK(self);
    Tdv_Superposer* superposer = self->superposer;
    GST_OBJECT_UNLOCK(self);
    if (!superposer) return GST_FLOW_OK;
    if (!self->hasInfo) return GST_FLOW_NOT_NEGOTIATED;
    if (!self->started) startOverlay(self);

    const KalvioFrameMeta* meta = GetFrameMeta(buffer);
    const TDVFrameInfo* info = meta ? &meta->info : nullptr;
    GstVideoFrame frame;
    bool ok = false;
    const GstVideoFormat format = GST_VIDEO_INFO_FORMAT(&self->info);
    const bool planar = format != GST_VIDEO_FORMAT_BGR;
    if (gst_video_frame_map(&frame, &self->info, buffer, GST_MAP_READWRITE)) {
        if (planar) {
            Tdv_Superposer::TPlanarFrame planes;
            for (int p = 0; p < 3; ++p) {
                planes.planes[p] = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p));
                planes.strides[p] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p);
            }
            planes.chromaShiftX = GST_VIDEO_FORMAT_INFO_W_SUB(self->info.finfo, 1);
            planes.chromaShiftY = GST_VIDEO_FORMAT_INFO_H_SUB(self->info.finfo, 1);
            Tdv_Superposer::TArea drawn;
            ok = superposer->TransformPlanar(planes, info, &drawn);
            if (KalvioSourceFrameMeta* source = GetSourceFrameMeta(buffer)) {
                source->left = drawn.left;
                source->top = drawn.top;
                source->width = drawn.width;
                source->height = drawn.height;
            }
        } else {
            auto* data = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
            const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
            ok = superposer->Transform(data, stride, data, stride, info);
        }
        gst_video_frame_unmap(&frame);
    } else if (planar) {
        superposer->TransformPlanar(Tdv_Superposer::TPlanarFrame{}, info);
    } else {
        // Releases a seek waiting for the frame all the same.
        superposer->Transform(nullptr, 0, nullptr, 0, info);
    }
    if (!ok) {
        GST_ELEMENT_ERROR(trans, STREAM, FAILED, ("Impossible d'incruster le texte dans l'image"), (nullptr));
        return GST_FLOW_ERROR;
    }
    return GST_FLOW_OK;
}

} // namespace

static void kalvio_overlay_class_init(KalvioOverlayClass* klass)
{
    auto* gobject = G_OBJECT_CLASS(klass);
    gobject->set_property = overlaySetProperty;
    gobject->get_property = overlayGetProperty;
    g_object_class_install_property(
        gobject, PROP_SUPERPOSER,
        g_param_spec_pointer("superposer", "superposer", "Tdv_Superposer*", GParamFlags(G_PARAM_READWRITE)));
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, Tdv_Superposer::FilterName, "Filter/Effect/Video",
                                          "Draws the datecode and timecode into the picture", Tdv_Superposer::ClassId);
    gst_element_class_add_static_pad_template(element, &overlaySinkTemplate);
    gst_element_class_add_static_pad_template(element, &overlaySrcTemplate);
    auto* base = GST_BASE_TRANSFORM_CLASS(klass);
    base->start = overlayStart;
    base->set_caps = overlaySetCaps;
    base->transform_ip = overlayTransformIp;
    base->passthrough_on_same_caps = FALSE;
}

static void kalvio_overlay_init(KalvioOverlay* self)
{
    self->superposer = nullptr;
    self->hasInfo = FALSE;
    self->started = FALSE;
    gst_video_info_init(&self->info);
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), TRUE);
}

GType kalvio::SuperposerType() { return kalvio_overlay_get_type(); }
