// The datecode overlay as an element: in place on video/x-raw in BGR (playback: the picture is
// copied into the overlay's drawing surface anyway, it keeps the still image, so writing the
// result back into the same buffer costs no more than a fresh output buffer and saves its
// allocation) or in the DV decoder's planar formats I420, Y41B and Y42B (the conversions: only
// the pixels of the text are written). The base class makes a shared buffer writable first. The record of the frame comes from the
// buffer's own meta, never from the detector's latest frame: decoders and queues upstream hold
// frames back, so the latest frame seen there is not the one drawn here.
#include "media/filters/gstoverlay.h"
#include <gst/base/gstbasetransform.h>
#include <gst/video/video.h>

#include "media/filters/elementclass.h"
#include "media/filters/plugin.h"
#include "media/filters/framemeta.h"
#include "analysis/overlay.h"
#include "text/timeunits.h"
#include "media/pictureplanes.h"

using namespace kalvio;

struct _KalvioOverlay {
    GstBaseTransform parent;
    Tdv_Superposer* superposer; // under the object lock
    GstVideoInfo info;
    gboolean hasInfo;
    // The superposer started for this run and these caps; the streaming side alone uses it, so
    // a superposer set while the pipeline runs is started before its first frame.
    Tdv_Superposer* startedWith;
};

G_DEFINE_TYPE(KalvioOverlay, kalvio_overlay, GST_TYPE_BASE_TRANSFORM)
GST_ELEMENT_REGISTER_DEFINE(kalviooverlay, OVERLAY_FACTORY, GST_RANK_NONE, KALVIO_TYPE_OVERLAY)

namespace {

constexpr const char* kCaps = "video/x-raw,format=(string){BGR,I420,Y41B,Y42B}";

gboolean overlayStart(GstBaseTransform* trans)
{
    KALVIO_OVERLAY(trans)->startedWith = nullptr;
    return TRUE;
}

// Streaming start of the overlay: the frame size and duration are known once the caps are.
void startOverlay(KalvioOverlay* self, Tdv_Superposer* superposer)
{
    if (!self->hasInfo) return;
    const gint num = GST_VIDEO_INFO_FPS_N(&self->info), den = GST_VIDEO_INFO_FPS_D(&self->info);
    const int64_t frameDuration = num > 0 && den > 0 ? kUnitsPerSecond * den / num : 0;
    const bool started =
        superposer->Start(GST_VIDEO_INFO_WIDTH(&self->info), GST_VIDEO_INFO_HEIGHT(&self->info), frameDuration);
    self->startedWith = started ? superposer : nullptr;
}

gboolean overlaySetCaps(GstBaseTransform* trans, GstCaps* incaps, GstCaps*)
{
    auto* self = KALVIO_OVERLAY(trans);
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, incaps)) return FALSE;
    // The same caps again (renegotiation) do not restart the countdown or the frame count.
    const bool same = self->hasInfo && GST_VIDEO_INFO_WIDTH(&info) == GST_VIDEO_INFO_WIDTH(&self->info)
                      && GST_VIDEO_INFO_HEIGHT(&info) == GST_VIDEO_INFO_HEIGHT(&self->info)
                      && GST_VIDEO_INFO_FPS_N(&info) == GST_VIDEO_INFO_FPS_N(&self->info)
                      && GST_VIDEO_INFO_FPS_D(&info) == GST_VIDEO_INFO_FPS_D(&self->info);
    self->info = info;
    self->hasInfo = TRUE;
    if (!same) self->startedWith = nullptr;
    return TRUE;
}

GstFlowReturn overlayTransformIp(GstBaseTransform* trans, GstBuffer* buffer)
{
    auto* self = KALVIO_OVERLAY(trans);
    Tdv_Superposer* superposer = ReadLocked(self, self->superposer);
    if (!superposer) return GST_FLOW_OK;
    if (!self->hasInfo) return GST_FLOW_NOT_NEGOTIATED;
    if (superposer != self->startedWith) startOverlay(self, superposer);

    const KalvioFrameMeta* meta = GetFrameMeta(buffer);
    const TDVFrameInfo* info = meta ? &meta->info : nullptr;
    GstVideoFrame frame;
    bool ok = false;
    const GstVideoFormat format = GST_VIDEO_INFO_FORMAT(&self->info);
    const bool planar = format != GST_VIDEO_FORMAT_BGR;
    if (gst_video_frame_map(&frame, &self->info, buffer, GST_MAP_READWRITE)) {
        if (planar) {
            const Tdv_Superposer::TPlanarFrame planes = OverlayPlanesOf(frame);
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
    InstallObjectProperty(G_OBJECT_CLASS(klass), "superposer", "Tdv_Superposer*",
                          G_STRUCT_OFFSET(KalvioOverlay, superposer));
    SetTransformClass(GST_BASE_TRANSFORM_CLASS(klass),
                      {.longName = Tdv_Superposer::FilterName,
                       .classification = "Filter/Effect/Video",
                       .description = "Draws the datecode and timecode into the picture",
                       .author = Tdv_Superposer::ClassId,
                       .sinkCaps = kCaps,
                       .srcCaps = kCaps,
                       .start = overlayStart,
                       .setCaps = overlaySetCaps,
                       .transformIp = overlayTransformIp});
}

static void kalvio_overlay_init(KalvioOverlay* self)
{
    gst_video_info_init(&self->info);
    InitTransform(GST_BASE_TRANSFORM(self), false);
}
