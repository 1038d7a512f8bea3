/*
 * Runs DV buffers through a detector supplied by property and attaches to the frame what the
 * detector read from it, for elements further down. The caps decide how a buffer is read, as a
 * whole sample or as the first sequence of a frame, and pass the frame duration to the detector.
 * The record is fetched straight after the buffer is processed, which ties it to that buffer and
 * not to a later one. Without a detector, or when mapping fails, the buffer passes with no record.
 */
#include "media/filters/gstdvdetect.h"

#include "analysis/datecodedetector.h"
#include "media/filters/elementclass.h"
#include "media/filters/framemeta.h"
#include "media/filters/plugin.h"
#include "text/timeunits.h"

using namespace kalvio;

struct _KalvioDvDetect {
    GstBaseTransform parent;
    // Borrowed, not deleted here; null until the property is set.
    Tdv_sceneDetect* detector; // under the object lock
    gboolean firstSequence;    // the caps say a 12000-byte buffer is the head of a frame
};

G_DEFINE_TYPE(KalvioDvDetect, kalvio_dv_detect, GST_TYPE_BASE_TRANSFORM)
GST_ELEMENT_REGISTER_DEFINE(kalviodvdetect, DETECTOR_FACTORY, GST_RANK_NONE, KALVIO_TYPE_DV_DETECT)

namespace {

Tdv_sceneDetect* detectorOf(KalvioDvDetect* self) { return ReadLocked(self, self->detector); }

gboolean detectStart(GstBaseTransform* trans)
{
    if (auto* d = detectorOf(KALVIO_DV_DETECT(trans))) d->start(0);
    return TRUE;
}

gboolean detectStop(GstBaseTransform* trans)
{
    if (auto* d = detectorOf(KALVIO_DV_DETECT(trans))) d->stop();
    return TRUE;
}

gboolean detectSetCaps(GstBaseTransform* trans, GstCaps* incaps, GstCaps*)
{
    KalvioDvDetect* self = KALVIO_DV_DETECT(trans);
    auto* d = detectorOf(self);
    const GstStructure* s = gst_caps_get_structure(incaps, 0);
    gboolean firstSequence = FALSE;
    // Assigned on every caps change, and false when the field is absent, so a setting from earlier
    // caps does not linger.
    self->firstSequence = gst_structure_get_boolean(s, "first-sequence", &firstSequence) && firstSequence;
    gint num = 0, den = 0;
    // Only a detector already set when the caps arrive learns the rate. Multiplying by den before
    // dividing keeps fractional rates exact to the unit: 30000/1001 gives kUnitsPerSecond * 1001 /
    // 30000.
    if (d && gst_structure_get_fraction(s, "framerate", &num, &den) && num > 0 && den > 0)
        d->setAvgTimePerFrame(kUnitsPerSecond * den / num);
    return TRUE;
}

GstFlowReturn detectTransformIp(GstBaseTransform* trans, GstBuffer* buffer)
{
    KalvioDvDetect* self = KALVIO_DV_DETECT(trans);
    auto* d = detectorOf(self);
    if (!d) return GST_FLOW_OK;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_FLOW_OK;
    // Copied because the size is still needed after the buffer is unmapped.
    const size_t size = map.size;
    // Both tests are needed: the size alone does not say that the buffer is the head of a frame.
    if (self->firstSequence && size == size_t(DV_SEQUENCE_SIZE))
        d->processFirstSequence(map.data);
    else
        d->processSample(map.data, size);
    gst_buffer_unmap(buffer, &map);
    // A buffer whose size gives no sequence count gets no record, so readers of the record must
    // cope with its absence.
    if (DVSequenceCount(size) > 0) {
        TMetadataBlock blocks[METADATA_SLOTS];
        d->MetadataBlocks(blocks);
        AddFrameMeta(buffer, d->LastFrameInfo(), blocks, DVSequenceCount(size));
    }
    return GST_FLOW_OK;
}

} // namespace

static void kalvio_dv_detect_class_init(KalvioDvDetectClass* klass)
{
    InstallObjectProperty(G_OBJECT_CLASS(klass), "detector", "Tdv_sceneDetect*",
                          G_STRUCT_OFFSET(KalvioDvDetect, detector));
    SetTransformClass(GST_BASE_TRANSFORM_CLASS(klass), {.longName = "Brezac dv_sceneDetect",
                                                        .classification = "Filter/Analyzer/Video",
                                                        .description = "Datecode scene detector",
                                                        .author = DETECTOR_CLASS_ID,
                                                        .sinkCaps = "video/x-dv",
                                                        .srcCaps = "video/x-dv",
                                                        .start = detectStart,
                                                        .stop = detectStop,
                                                        .setCaps = detectSetCaps,
                                                        .transformIp = detectTransformIp});
}

static void kalvio_dv_detect_init(KalvioDvDetect* self) { InitTransform(GST_BASE_TRANSFORM(self), false); }
