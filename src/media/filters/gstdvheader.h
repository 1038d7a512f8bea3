// kalviodvheader ("Brezac cf_DVHeader"): in place on video/x-dv. Property "dvheader" (a
// Tdv_DVheader*): rewrites each frame's packs with the record it carries (KalvioFrameMeta),
// never with what the detector saw last.
#pragma once

#include <gst/base/gstbasetransform.h>

G_BEGIN_DECLS

#define KALVIO_TYPE_DV_HEADER (kalvio_dv_header_get_type())
G_DECLARE_FINAL_TYPE(KalvioDvHeader, kalvio_dv_header, KALVIO, DV_HEADER, GstBaseTransform)
GST_ELEMENT_REGISTER_DECLARE(kalviodvheader)

G_END_DECLS
