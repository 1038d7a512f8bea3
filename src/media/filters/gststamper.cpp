/*
 * Lets each buffer pass and notes its offsets in a TDV_MediaStamper that the owner hands over
 * through the "stamper" property. The element holds only the pointer, and the times are stored in
 * the stamper, whose atomic fields another thread can read while buffers flow. Without a stamper
 * the buffers pass and nothing is recorded.
 */
#include "media/filters/gststamper.h"

#include "analysis/mediastamper.h"
#include "media/filters/elementclass.h"
#include "media/filters/plugin.h"

using namespace kalvio;

struct _KalvioStamper {
    GstBaseTransform parent;
    // Not deleted by this element: whoever sets it must keep it alive while buffers can still
    // pass.
    TDV_MediaStamper* stamper; // under the object lock
};

G_DEFINE_TYPE(KalvioStamper, kalvio_stamper, GST_TYPE_BASE_TRANSFORM)
GST_ELEMENT_REGISTER_DEFINE(kalviostamper, STAMPER_FACTORY, GST_RANK_NONE, KALVIO_TYPE_STAMPER)

namespace {

GstFlowReturn stamperTransformIp(GstBaseTransform* trans, GstBuffer* buffer)
{
    KalvioStamper* self = KALVIO_STAMPER(trans);
    if (auto* s = ReadLocked(self, self->stamper)) {
        // The start offset alone decides whether the times are recorded. Offset 120 without an end
        // offset is noted as 120 to 121; without a start offset the stamper keeps its earlier
        // pair, even if the buffer has an end.
        const bool has = GST_BUFFER_OFFSET_IS_VALID(buffer);
        const int64_t start = has ? int64_t(GST_BUFFER_OFFSET(buffer)) : 0;
        const int64_t stop =
            GST_BUFFER_OFFSET_END_IS_VALID(buffer) ? int64_t(GST_BUFFER_OFFSET_END(buffer)) : start + 1;
        s->Transform(has, start, stop);
    }
    return GST_FLOW_OK;
}

} // namespace

static void kalvio_stamper_class_init(KalvioStamperClass* klass)
{
    InstallObjectProperty(G_OBJECT_CLASS(klass), "stamper", "TDV_MediaStamper*",
                          G_STRUCT_OFFSET(KalvioStamper, stamper));
    SetTransformClass(GST_BASE_TRANSFORM_CLASS(klass), {.longName = "Brezac DV_Mediastamper",
                                                        .classification = "Filter",
                                                        .description = "Records media times",
                                                        .author = STAMPER_CLASS_ID,
                                                        .sinkCaps = "ANY",
                                                        .srcCaps = "ANY",
                                                        .transformIp = stamperTransformIp,
                                                        .observer = true});
}

static void kalvio_stamper_init(KalvioStamper* self) { InitTransform(GST_BASE_TRANSFORM(self), true); }
