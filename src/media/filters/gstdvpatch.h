// kalviodvpatch ("Kalvio DV patch"): video/x-raw I420 720×576 or Y41B 720×480 in, video/x-dv
// out. Property "caps" (the DV caps sent). Each picture's own DV frame goes out with the
// segments of the area drawn on coded again (gstdvpatch.cpp says how).
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define KALVIO_TYPE_DV_PATCH (kalvio_dv_patch_get_type())
G_DECLARE_FINAL_TYPE(KalvioDvPatch, kalvio_dv_patch, KALVIO, DV_PATCH, GstElement)
GST_ELEMENT_REGISTER_DECLARE(kalviodvpatch)

G_END_DECLS
