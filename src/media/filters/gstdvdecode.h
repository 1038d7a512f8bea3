// kalviodvdecode: DV video frames decoded into pictures by libavcodec's DV decoder (media/libavdv.h),
// with the caps, flags and times the media framework's own element for that decoder gives them:
// the same pictures, without loading every codec of the library. Its rank puts it before that
// element where a decoder is chosen by caps (decodebin). "max-threads": the slices decoded at
// once (0: one per processor).
#pragma once

#include <cstddef>

#include <gst/video/gstvideodecoder.h>

#include "dv/dvsegment.h"

G_BEGIN_DECLS

#define KALVIO_TYPE_DVDECODE (kalvio_dvdecode_get_type())
G_DECLARE_FINAL_TYPE(KalvioDVDecode, kalvio_dvdecode, KALVIO, DVDECODE, GstVideoDecoder)
GST_ELEMENT_REGISTER_DECLARE(kalviodvdecode)

G_END_DECLS

namespace kalvio {

// A buffer of `size` bytes for one DV frame, followed by the zeros the decoder may read past it:
// the decoder reads it without a copy.
GstBuffer* NewDVDecoderInput(size_t size);

// For a caller that pushes frames into the decoder on its own thread: the frames it pushes until
// it calls this again decode only the video segments of `only` (nullptr: all), as
// TDVDecoderContext::Decode does with them. The set stays the caller's.
void DVDecodeOnlySegments(GstElement* decoder, const TDVSegmentSet* only);

} // namespace kalvio
