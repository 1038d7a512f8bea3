// kalviodvpacksrc ("Kalvio DV pack source"): the frames of a DV file, each cut to what its
// packs need, as video/x-dv with first-sequence=true (gstdvpacksrc.cpp says how). Property
// "location".
#pragma once

#include <gst/base/gstbasesrc.h>

G_BEGIN_DECLS

#define KALVIO_TYPE_DV_PACK_SRC (kalvio_dv_pack_src_get_type())
G_DECLARE_FINAL_TYPE(KalvioDvPackSrc, kalvio_dv_pack_src, KALVIO, DV_PACK_SRC, GstBaseSrc)
GST_ELEMENT_REGISTER_DECLARE(kalviodvpacksrc)

G_END_DECLS
