// kalviostamper ("Brezac DV_Mediastamper"): in place on any caps. Property "stamper" (a
// TDV_MediaStamper*): records the media times of each buffer that passes.
#pragma once

#include <gst/base/gstbasetransform.h>

G_BEGIN_DECLS

#define KALVIO_TYPE_STAMPER (kalvio_stamper_get_type())
G_DECLARE_FINAL_TYPE(KalvioStamper, kalvio_stamper, KALVIO, STAMPER, GstBaseTransform)
GST_ELEMENT_REGISTER_DECLARE(kalviostamper)

G_END_DECLS
