// The DV splitter of the conversions: kalviodvsplit ("Brezac DV splitter").
//
// Sink: video/x-dv, systemstream=true, one whole frame per buffer (an interleaved AVI stream).
// Pads made at the first frame, sound first: "audio_0" (audio/x-raw S16LE stereo, the first
// pair) and, for 12-bit sound with two pairs, "audio_1" (the second pair), then "video"
// (video/x-dv, systemstream=false: the frame itself, untouched). The samples are read with the
// project's DV audio reader, so a frame's sound comes out exactly as it was recorded; a frame
// whose sound cannot be read gives silence of the frame's length.
#pragma once

#include <glib-object.h>

namespace kalvio {

constexpr const char* DVSPLIT_FACTORY = "kalviodvsplit";

bool RegisterDVSplitElement();

} // namespace kalvio
