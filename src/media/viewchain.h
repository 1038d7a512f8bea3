// The elements of the video view's picture chain as the playback pipeline and the still frames
// both set them up, so that both show a frame with the same pixels: the colour converter after
// the DV decoder and the picture format the view paints.
#pragma once

#include <gst/gst.h>

namespace kalvio {

// The colour converter into BGR: for the DV decoder's pictures kalviobgrconvert, which gives
// videoconvert's bytes in less time, for any other videoconvert.
const char* ViewConverterFactory(bool dvPictures);
// Lines converted on several threads (videoconvert), or the pictures given the bytes of that
// conversion (kalviobgrconvert): the conversion to BGR costs more than the decode.
void SetUpViewConverter(GstElement* converter);
// video/x-raw in BGR (caller unrefs).
GstCaps* NewViewPictureCaps();

} // namespace kalvio
