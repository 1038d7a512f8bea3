// kalviowavdest ("WavDest filter"): a sink of PCM audio/x-raw that writes a WAV file itself
// (analysis/wavdest.h). Properties "location" and "size-limit". The header is completed at the
// end of the stream and again whenever the element stops (set to READY or NULL), so an
// interrupted extraction leaves a valid WAV of the audio written so far.
#pragma once

#include <gst/base/gstbasesink.h>

G_BEGIN_DECLS

#define KALVIO_TYPE_WAV_DEST (kalvio_wav_dest_get_type())
G_DECLARE_FINAL_TYPE(KalvioWavDest, kalvio_wav_dest, KALVIO, WAV_DEST, GstBaseSink)
GST_ELEMENT_REGISTER_DECLARE(kalviowavdest)

G_END_DECLS
