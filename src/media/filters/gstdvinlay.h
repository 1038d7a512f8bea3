// kalviodvinlay ("Kalvio DV inlay"): video/x-dv in and out (the DV video of a conversion).
// Property "superposer" (a Tdv_Superposer*, owned by the module that made the element). Each
// frame goes out with the datecode drawn into the segments under the text (TDVInlay), several
// frames being worked on at once; frames come out in their order.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define KALVIO_TYPE_DV_INLAY (kalvio_dv_inlay_get_type())
G_DECLARE_FINAL_TYPE(KalvioDvInlay, kalvio_dv_inlay, KALVIO, DV_INLAY, GstElement)
GST_ELEMENT_REGISTER_DECLARE(kalviodvinlay)

G_END_DECLS
