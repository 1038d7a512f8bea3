// kalviodvmux ("Brezac DV audio mux"): sink pads "video" (video/x-dv) and the requested
// "audio_0", "audio_1" (audio/x-raw S16LE stereo); src video/x-dv, systemstream=true. Writes the
// audio into the frames' audio blocks (gstdvmux.cpp says how).
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define KALVIO_TYPE_DV_MUX (kalvio_dv_mux_get_type())
G_DECLARE_FINAL_TYPE(KalvioDvMux, kalvio_dv_mux, KALVIO, DV_MUX, GstElement)
GST_ELEMENT_REGISTER_DECLARE(kalviodvmux)

G_END_DECLS
