// kalviocontenu ("Brezac SceneContenuDetecter"): in place on video/x-raw in BGR, or planar
// I420, Y42B or Y41B (what the DV decoder gives: no picture conversion needed). Property
// "detector" (a TSceneDetectContenu*, owned by the module that made it): finds cuts by picture
// content. The frame index of a picture comes from the buffer itself (its time and the frame
// rate, or its offset), so queues and threaded decoders upstream cannot shift it.
#pragma once

#include <gst/base/gstbasetransform.h>

G_BEGIN_DECLS

#define KALVIO_TYPE_CONTENU_DETECT (kalvio_contenu_detect_get_type())
G_DECLARE_FINAL_TYPE(KalvioContenuDetect, kalvio_contenu_detect, KALVIO, CONTENU_DETECT, GstBaseTransform)
GST_ELEMENT_REGISTER_DECLARE(kalviocontenu)

G_END_DECLS
