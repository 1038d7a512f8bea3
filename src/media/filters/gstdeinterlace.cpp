/*
 * Deinterlaces BGR pictures in the buffer's own memory with a Tdv_deinter that lives as long as
 * the element. Negotiated caps give it the picture size, and only after it accepts that size are
 * buffers processed. Unlike an analysing element, this one treats a failure as fatal: a picture
 * that cannot be mapped or transformed posts an element error and ends the stream with
 * GST_FLOW_ERROR.
 */
#include "media/filters/gstdeinterlace.h"

#include <gst/video/video.h>

#include "analysis/deinterlacer.h"
#include "media/filters/elementclass.h"
#include "media/filters/plugin.h"

using namespace kalvio;

struct _KalvioDeinter {
    GstBaseTransform parent;
    // Owned: made in the instance init, so deinterSetCaps can use it without a null check, and
    // deleted in deinterFinalize.
    Tdv_deinter* deinter;
    GstVideoInfo info;
    // True only when the caps were parsed and the deinterlacer also accepted their size.
    gboolean hasInfo;
};

G_DEFINE_TYPE(KalvioDeinter, kalvio_deinter, GST_TYPE_BASE_TRANSFORM)
GST_ELEMENT_REGISTER_DEFINE(kalviodeinterlace, DEINTER_FACTORY, GST_RANK_NONE, KALVIO_TYPE_DEINTER)

namespace {

gboolean deinterSetCaps(GstBaseTransform* trans, GstCaps* incaps, GstCaps*)
{
    auto* self = KALVIO_DEINTER(trans);
    // The order of the two operands counts: Start reads the width and height that the parsing has
    // just filled in.
    self->hasInfo = gst_video_info_from_caps(&self->info, incaps)
                    && self->deinter->Start(GST_VIDEO_INFO_WIDTH(&self->info), GST_VIDEO_INFO_HEIGHT(&self->info));
    return self->hasInfo;
}

GstFlowReturn deinterTransformIp(GstBaseTransform* trans, GstBuffer* buffer)
{
    auto* self = KALVIO_DEINTER(trans);
    if (!self->hasInfo) return GST_FLOW_NOT_NEGOTIATED;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &self->info, buffer, GST_MAP_READWRITE)) {
        GST_ELEMENT_ERROR(trans, STREAM, FAILED, ("Image illisible"), (nullptr));
        return GST_FLOW_ERROR;
    }
    // BGR is packed, so plane 0 holds the whole picture.
    const bool ok = self->deinter->Transform(static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                                             GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
    // Unmapped before the result is looked at, so that the failure path releases the buffer too.
    gst_video_frame_unmap(&frame);
    if (!ok) {
        GST_ELEMENT_ERROR(trans, STREAM, FAILED, ("Image illisible"), (nullptr));
        return GST_FLOW_ERROR;
    }
    return GST_FLOW_OK;
}

void deinterFinalize(GObject* object)
{
    // Must precede the parent's finalize, after which the instance may no longer be used.
    delete KALVIO_DEINTER(object)->deinter;
    KALVIO_DEINTER(object)->deinter = nullptr;
    G_OBJECT_CLASS(kalvio_deinter_parent_class)->finalize(object);
}

} // namespace

static void kalvio_deinter_class_init(KalvioDeinterClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = deinterFinalize;
    SetTransformClass(GST_BASE_TRANSFORM_CLASS(klass), {.longName = Tdv_deinter::FilterName,
                                                        .classification = "Filter/Effect/Video/Deinterlace",
                                                        .description = "Motion-adaptive deinterlacing of DV pictures",
                                                        .author = Tdv_deinter::ClassId,
                                                        .sinkCaps = "video/x-raw,format=BGR",
                                                        .srcCaps = "video/x-raw,format=BGR",
                                                        .setCaps = deinterSetCaps,
                                                        .transformIp = deinterTransformIp});
}

static void kalvio_deinter_init(KalvioDeinter* self)
{
    self->deinter = new Tdv_deinter;
    gst_video_info_init(&self->info);
    InitTransform(GST_BASE_TRANSFORM(self), false);
}
