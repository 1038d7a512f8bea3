// The collecting element inside the AVI writer (gstaviwriter.h), "Brezac AVI mux": an aggregator
// with the writer's request pads that writes the AVI file itself; its source pad carries one
// empty buffer per frame written (application/x-kalvio-progress). Only the writer makes one, so
// it is not registered.
#pragma once

#include <gst/base/gstaggregator.h>

G_BEGIN_DECLS

#define KALVIO_TYPE_AVI_MUX (kalvio_avi_mux_get_type())
G_DECLARE_FINAL_TYPE(KalvioAviMux, kalvio_avi_mux, KALVIO, AVI_MUX, GstAggregator)

G_END_DECLS

// The caps of the request pads "video_%u" and "audio_%u", the writer's and the collecting element's.
#define KALVIO_AVI_VIDEO_CAPS "video/x-dv"
#define KALVIO_AVI_AUDIO_CAPS                                                                                          \
    "audio/x-raw, format=(string)S16LE, layout=(string)interleaved, channels=(int){1, 2, 4}, rate=(int)[1, 192000]"

namespace kalvio {

// The properties the writer and the collecting element both answer: "location", "dvtype" (0
// from the video caps, 1 or 2), "info" (the INFO/IBRZ text) and "frames" (written, read only):
// the collecting element keeps them, the writer forwards them to it.
void InstallAviWriterProperties(GObjectClass* klass, bool forwarded);
// Whether a request pad template of theirs is the video one.
bool IsAviVideoTemplate(GstPadTemplate* templ);

} // namespace kalvio
