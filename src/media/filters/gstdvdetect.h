// kalviodvdetect ("Brezac dv_sceneDetect"): in place on video/x-dv. Property "detector" (a
// Tdv_sceneDetect*, owned by the module that made it): decodes each frame's packs and attaches
// the frame's record to the buffer (framemeta.h).
#pragma once

#include <gst/base/gstbasetransform.h>

G_BEGIN_DECLS

#define KALVIO_TYPE_DV_DETECT (kalvio_dv_detect_get_type())
G_DECLARE_FINAL_TYPE(KalvioDvDetect, kalvio_dv_detect, KALVIO, DV_DETECT, GstBaseTransform)
GST_ELEMENT_REGISTER_DECLARE(kalviodvdetect)

G_END_DECLS
