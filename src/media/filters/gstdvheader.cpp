/*
 * Rewrites packs inside DV frames, in the buffer's own memory, through a Tdv_DVheader supplied by
 * property. What it writes comes from the record attached to the same buffer, so the element that
 * attaches it has to run upstream. With no header object, or when mapping fails, the frame goes on
 * unchanged.
 */
#include "media/filters/gstdvheader.h"

#include "analysis/dvheader.h"
#include "media/filters/elementclass.h"
#include "media/filters/framemeta.h"
#include "media/filters/plugin.h"

using namespace kalvio;

struct _KalvioDvHeader {
    GstBaseTransform parent;
    // Borrowed, not deleted here; null until the property is set.
    Tdv_DVheader* header; // under the object lock
};

G_DEFINE_TYPE(KalvioDvHeader, kalvio_dv_header, GST_TYPE_BASE_TRANSFORM)
GST_ELEMENT_REGISTER_DEFINE(kalviodvheader, DVHEADER_FACTORY, GST_RANK_NONE, KALVIO_TYPE_DV_HEADER)

namespace {

GstFlowReturn headerTransformIp(GstBaseTransform* trans, GstBuffer* buffer)
{
    KalvioDvHeader* self = KALVIO_DV_HEADER(trans);
    Tdv_DVheader* h = ReadLocked(self, self->header);
    if (!h) return GST_FLOW_OK;
    // May be null. The transform is then still called, with null blocks and a count of 0, and has
    // to accept that.
    const KalvioFrameMeta* meta = GetFrameMeta(buffer);
    GstMapInfo map;
    // Mapped for writing as well, since the packs are changed in place.
    if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) return GST_FLOW_OK;
    h->Transform(map.data, map.size, meta ? meta->blocks : nullptr, meta ? meta->blockCount : 0);
    gst_buffer_unmap(buffer, &map);
    return GST_FLOW_OK;
}

} // namespace

static void kalvio_dv_header_class_init(KalvioDvHeaderClass* klass)
{
    InstallObjectProperty(G_OBJECT_CLASS(klass), "dvheader", "Tdv_DVheader*", G_STRUCT_OFFSET(KalvioDvHeader, header));
    SetTransformClass(GST_BASE_TRANSFORM_CLASS(klass), {.longName = Tdv_DVheader::FilterName,
                                                        .classification = "Filter/Video",
                                                        .description = "Rewrites the packs of DV frames",
                                                        .author = Tdv_DVheader::ClassId,
                                                        .sinkCaps = "video/x-dv",
                                                        .srcCaps = "video/x-dv",
                                                        .transformIp = headerTransformIp});
}

static void kalvio_dv_header_init(KalvioDvHeader* self) { InitTransform(GST_BASE_TRANSFORM(self), false); }
