/*
 * Shows passing pictures to a scene detector together with their frame numbers and sends them on
 * unchanged. The caps fill info, which both the numbering and the mapping need; contenuTransformIp
 * then numbers a picture, maps it for reading and calls the detector's entry for BGR or for planar
 * pictures. The detector is set from outside through a property, and without one the pictures just
 * pass. Stopping the element stops the detector too.
 */
#include "media/filters/gstcontentdetect.h"

#include <gst/video/video.h>

#include "analysis/contentdetector.h"
#include "media/filters/elementclass.h"
#include "media/filters/plugin.h"
#include "media/pictureplanes.h"

using namespace kalvio;

struct _KalvioContenuDetect {
    GstBaseTransform parent;
    TSceneDetectContenu* detector; // under the object lock
    GstVideoInfo info;
    gboolean hasInfo;
    // The number given to the last picture, -1 before the first; only the last resort of
    // frameIndexOf reads it.
    gint64 lastIndex;
};

G_DEFINE_TYPE(KalvioContenuDetect, kalvio_contenu_detect, GST_TYPE_BASE_TRANSFORM)
GST_ELEMENT_REGISTER_DEFINE(kalviocontenu, CONTENU_FACTORY, GST_RANK_NONE, KALVIO_TYPE_CONTENU_DETECT)

namespace {

constexpr const char* kCaps = "video/x-raw,format={BGR,I420,Y42B,Y41B}";

// The lock covers the reading of the pointer alone, so the detector has to stay alive until the
// call made with it returns.
TSceneDetectContenu* detectorOf(KalvioContenuDetect* self) { return ReadLocked(self, self->detector); }

gboolean contenuStart(GstBaseTransform* trans)
{
    KALVIO_CONTENU_DETECT(trans)->lastIndex = -1;
    return TRUE;
}

gboolean contenuStop(GstBaseTransform* trans)
{
    if (auto* d = detectorOf(KALVIO_CONTENU_DETECT(trans))) d->Stop();
    return TRUE;
}

gboolean contenuSetCaps(GstBaseTransform* trans, GstCaps* incaps, GstCaps*)
{
    KalvioContenuDetect* self = KALVIO_CONTENU_DETECT(trans);
    // Caps that cannot be read are refused, and the cleared flag keeps pictures from being mapped
    // with a stale layout.
    self->hasInfo = gst_video_info_from_caps(&self->info, incaps);
    return self->hasInfo;
}

// The frame number of a picture: its presentation time at the stream's frame rate, else the
// offset the demuxer gave it, else the one after the previous picture.
gint64 frameIndexOf(KalvioContenuDetect* self, GstBuffer* buffer)
{
    const gint num = GST_VIDEO_INFO_FPS_N(&self->info), den = GST_VIDEO_INFO_FPS_D(&self->info);
    // Rounding matters because times are whole nanoseconds. At 30000/1001 the picture after two
    // frames has the time 66733333, which gives 1.99999999: rounded it is 2, cut off it would be
    // 1.
    if (GST_BUFFER_PTS_IS_VALID(buffer) && num > 0 && den > 0)
        return gint64(gst_util_uint64_scale_round(GST_BUFFER_PTS(buffer), guint64(num), guint64(den) * GST_SECOND));
    if (GST_BUFFER_OFFSET_IS_VALID(buffer)) return gint64(GST_BUFFER_OFFSET(buffer));
    return self->lastIndex + 1;
}

// Returns OK on each path, so a picture that cannot be analysed still goes downstream.
GstFlowReturn contenuTransformIp(GstBaseTransform* trans, GstBuffer* buffer)
{
    KalvioContenuDetect* self = KALVIO_CONTENU_DETECT(trans);
    TSceneDetectContenu* detector = detectorOf(self);
    if (!detector || !self->hasInfo) return GST_FLOW_OK;
    const gint64 index = frameIndexOf(self, buffer);
    // Kept before the mapping, so a picture that cannot be mapped still counts for the numbering
    // of the next.
    self->lastIndex = index;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &self->info, buffer, GST_MAP_READ)) return GST_FLOW_OK;
    const int width = GST_VIDEO_FRAME_WIDTH(&frame), height = GST_VIDEO_FRAME_HEIGHT(&frame);
    if (GST_VIDEO_FRAME_FORMAT(&frame) == GST_VIDEO_FORMAT_BGR) {
        detector->Transform(static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), width, height,
                            GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), index);
    } else {
        const TPlanes p = PlanesOf(frame);
        const GstVideoFormatInfo* format = frame.info.finfo;
        // The subsampling is passed as shifts, taken from the first chroma component: 1 and 1 for
        // I420, 1 and 0 for Y42B, 2 and 0 for Y41B.
        detector->TransformPlanar(p.planes, p.strides, width, height, GST_VIDEO_FORMAT_INFO_W_SUB(format, 1),
                                  GST_VIDEO_FORMAT_INFO_H_SUB(format, 1), index);
    }
    gst_video_frame_unmap(&frame);
    return GST_FLOW_OK;
}

} // namespace

static void kalvio_contenu_detect_class_init(KalvioContenuDetectClass* klass)
{
    InstallObjectProperty(G_OBJECT_CLASS(klass), "detector", "TSceneDetectContenu*",
                          G_STRUCT_OFFSET(KalvioContenuDetect, detector));
    SetTransformClass(GST_BASE_TRANSFORM_CLASS(klass), {.longName = TSceneDetectContenu::FilterName,
                                                        .classification = "Filter/Analyzer/Video",
                                                        .description = "Content scene detector",
                                                        .author = CONTENU_CLASS_ID,
                                                        .sinkCaps = kCaps,
                                                        .srcCaps = kCaps,
                                                        .start = contenuStart,
                                                        .stop = contenuStop,
                                                        .setCaps = contenuSetCaps,
                                                        .transformIp = contenuTransformIp,
                                                        .observer = true});
}

static void kalvio_contenu_detect_init(KalvioContenuDetect* self)
{
    // The detector and hasInfo need no line here, since GObject clears the instance memory.
    self->lastIndex = -1;
    gst_video_info_init(&self->info);
    InitTransform(GST_BASE_TRANSFORM(self), true);
}
