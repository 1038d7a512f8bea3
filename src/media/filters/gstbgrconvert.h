// kalviobgrconvert: the video view's colour converter, any raw video into video/x-raw,format=BGR.
// The DV decoder's pictures (I420 and Y41B, interlaced, BT.601 limited range, chroma not
// cosited) go through TBgrConverter (analysis/bgrconverter.h), rows on the calling thread;
// any other picture through the library's converter, as videoconvert converts it. Both give the
// bytes videoconvert gives with the "n-threads" property's threads.
#pragma once

#include <gst/video/gstvideofilter.h>

G_BEGIN_DECLS

#define KALVIO_TYPE_BGRCONVERT (kalvio_bgrconvert_get_type())
G_DECLARE_FINAL_TYPE(KalvioBgrConvert, kalvio_bgrconvert, KALVIO, BGRCONVERT, GstVideoFilter)
GST_ELEMENT_REGISTER_DECLARE(kalviobgrconvert)

G_END_DECLS

namespace kalvio {

// True when TBgrConverter converts pictures of `in` into BGR pictures of `out` with videoconvert's
// bytes.
bool OwnBgrConversionFits(const GstVideoInfo& in, const GstVideoInfo& out);

} // namespace kalvio
