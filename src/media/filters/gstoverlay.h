// kalviooverlay ("Brezac cf_Superposer"): in place on video/x-raw in BGR, I420, Y41B or Y42B.
// Property "superposer" (a Tdv_Superposer*): draws the datecode text from each frame's own
// record (analysis/overlay.h).
#pragma once

#include <gst/base/gstbasetransform.h>

G_BEGIN_DECLS

#define KALVIO_TYPE_OVERLAY (kalvio_overlay_get_type())
G_DECLARE_FINAL_TYPE(KalvioOverlay, kalvio_overlay, KALVIO, OVERLAY, GstBaseTransform)
GST_ELEMENT_REGISTER_DECLARE(kalviooverlay)

G_END_DECLS
