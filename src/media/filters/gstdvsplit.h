// The DV splitter of the conversions: kalviodvsplit ("Brezac DV splitter").
//
// Sink: video/x-dv, systemstream=true, one whole frame per buffer (an interleaved AVI stream).
// Pads made at the first frame, sound first: "audio_0" (audio/x-raw S16LE stereo, the first
// pair) and, for 12-bit sound with two pairs, "audio_1" (the second pair), then "video"
// (video/x-dv, systemstream=false: the frame itself, untouched). The samples are read with the
// project's DV audio reader, so a frame's sound comes out exactly as it was recorded; a frame
// whose sound cannot be read gives silence of the frame's length.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define KALVIO_TYPE_DV_SPLIT (kalvio_dv_split_get_type())
G_DECLARE_FINAL_TYPE(KalvioDVSplit, kalvio_dv_split, KALVIO, DV_SPLIT, GstElement)
GST_ELEMENT_REGISTER_DECLARE(kalviodvsplit)

G_END_DECLS
