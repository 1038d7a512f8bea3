// The AVI writer as a GStreamer sink: kalviaviwriter ("Brezac AVI writer").
//
// Request sink pads "video_%u" (video/x-dv: a system stream makes a type 1 file, separate DV
// video a type 2 file) and "audio_%u" (audio/x-raw S16LE, 1, 2 or 4 channels; a four-channel
// pad is two stereo pairs and gives two audio streams). Properties: "location", "dvtype" (0:
// from the video caps, 1 or 2), "info" (the INFO/IBRZ text, empty: none), "frames" (read only).
//
// The file is opened when the first frame arrives (its size gives the system), frames are
// written in order, each followed by the audio whose timestamps fall before its end. The file is
// finished (indexes, sizes) at the end of the stream and when the element stops, so an
// interrupted conversion leaves a valid AVI of what was written. A flushing seek starts the file
// again. Buffers outside a pad's segment are dropped (a frame by its middle, audio by the
// sample), so that a seek to [start, stop) writes exactly the frames and samples of that span.
//
// The element is a bin holding the collecting element and a fake sink fed one empty buffer per
// frame written: the pipeline's preroll, end of stream and position follow the writing.
#pragma once

#include <gst/gst.h>

G_BEGIN_DECLS

#define KALVIO_TYPE_AVI_WRITER (kalvio_avi_writer_get_type())
G_DECLARE_FINAL_TYPE(KalvioAviWriter, kalvio_avi_writer, KALVIO, AVI_WRITER, GstBin)
GST_ELEMENT_REGISTER_DECLARE(kalviaviwriter)

G_END_DECLS
