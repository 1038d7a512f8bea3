// kalviodeinterlace ("Brezac dv_deinter"): in place on video/x-raw,format=BGR, owning its
// Tdv_deinter (analysis/deinterlacer.h).
#pragma once

#include <gst/base/gstbasetransform.h>

G_BEGIN_DECLS

#define KALVIO_TYPE_DEINTER (kalvio_deinter_get_type())
G_DECLARE_FINAL_TYPE(KalvioDeinter, kalvio_deinter, KALVIO, DEINTER, GstBaseTransform)
GST_ELEMENT_REGISTER_DECLARE(kalviodeinterlace)

G_END_DECLS
