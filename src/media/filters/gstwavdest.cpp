// kalviowavdest: the WAV writer as a sink that writes its file itself. The header is completed
// at the end of the stream and again whenever the element stops (set to READY or NULL), so an
// interrupted extraction leaves a valid WAV of the audio written so far.
#include "media/filters/gstwavdest.h"
#include <gst/base/gstbasesink.h>

#include "analysis/wavdest.h"
#include "media/filters/elementclass.h"
#include "media/filters/plugin.h"

using namespace kalvio;

struct _KalvioWavDest {
    GstBaseSink parent;
    gchar* location;   // under the object lock
    guint64 sizeLimit; // under the object lock
    // Created by the first wavStart, kept through stops and restarts, and deleted in wavFinalize.
    // It is null until then, so wavStop and wavEvent test it, while wavSetCaps and wavRender rely
    // on the base class starting the sink first.
    Tdv_WaveDest* writer;
};

G_DEFINE_TYPE(KalvioWavDest, kalvio_wav_dest, GST_TYPE_BASE_SINK)
GST_ELEMENT_REGISTER_DEFINE(kalviowavdest, WAVDEST_FACTORY, GST_RANK_NONE, KALVIO_TYPE_WAV_DEST)

namespace {

enum { PROP_0, PROP_LOCATION, PROP_SIZE_LIMIT };

// Each format listed here needs its bit count in wavSetCaps, which refuses a format it maps to 0
// bits.
constexpr const char* kCaps = "audio/x-raw, format = (string) { U8, S16LE, S24LE, S32LE }, layout = (string) "
                              "interleaved, rate = (int) [ 1, MAX ], channels = (int) [ 1, 8 ]";

// Deleting the writer closes a file that is still open and completes its header. The parent's
// finalize comes last because it ends the life of the instance.
void wavFinalize(GObject* object)
{
    delete KALVIO_WAV_DEST(object)->writer;
    FreeFieldProperties(object);
    G_OBJECT_CLASS(kalvio_wav_dest_parent_class)->finalize(object);
}

QByteArray utf8(const QString& s) { return s.toUtf8(); }

// Opens the file only; the header waits for wavSetCaps, since the audio format is not known yet.
// Location and size limit are read here once per run, so a change made while running takes effect
// at the next start.
gboolean wavStart(GstBaseSink* sink)
{
    auto* w = KALVIO_WAV_DEST(sink);
    const QByteArray location = CopyLocked(w, w->location);
    if (!w->writer) w->writer = new Tdv_WaveDest;
    w->writer->SetSizeLimit(ReadLocked(w, w->sizeLimit));
    // An empty location skips Open, so the writer has no error text for this case and the message
    // is chosen separately below.
    if (location.isEmpty() || !w->writer->Open(QFile::decodeName(location))) {
        const QString message =
            location.isEmpty() ? QStringLiteral("Aucun fichier WAV indiqué") : w->writer->LastError();
        GST_ELEMENT_ERROR(sink, RESOURCE, OPEN_WRITE, ("%s", utf8(message).constData()), (nullptr));
        return FALSE;
    }
    return TRUE;
}

// Close completes the header first, which covers a run stopped before the end of the stream. With
// no open file it simply succeeds.
gboolean wavStop(GstBaseSink* sink)
{
    auto* w = KALVIO_WAV_DEST(sink);
    if (w->writer && !w->writer->Close()) {
        GST_ELEMENT_ERROR(sink, RESOURCE, WRITE, ("%s", utf8(w->writer->LastError()).constData()), (nullptr));
        return FALSE;
    }
    return TRUE;
}

gboolean wavSetCaps(GstBaseSink* sink, GstCaps* caps)
{
    auto* w = KALVIO_WAV_DEST(sink);
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    const gchar* format = gst_structure_get_string(s, "format");
    gint rate = 0, channels = 0;
    if (!format || !gst_structure_get_int(s, "rate", &rate) || !gst_structure_get_int(s, "channels", &channels))
        return FALSE;
    const std::string f = format;
    // S24LE is packed in three bytes, which agrees with the block size PcmFormat computes: stereo
    // gives 2 * 3 = 6 bytes per frame.
    const uint16_t bits = f == "U8" ? 8 : f == "S16LE" ? 16 : f == "S24LE" ? 24 : f == "S32LE" ? 32 : 0;
    if (bits == 0 || rate <= 0 || channels <= 0) return FALSE;
    const auto block = Tdv_WaveDest::PcmFormat(uint16_t(channels), uint32_t(rate), bits);
    // Caps can arrive again in mid-stream. Calling Start again would empty the file, so an equal
    // format is accepted without touching it; a different one is refused because the single header
    // describes all the data.
    if (w->writer->Started()) {
        if (block == w->writer->Format()) return TRUE;
        GST_ELEMENT_ERROR(sink, STREAM, FORMAT, ("Le format audio change en cours de fichier WAV"), (nullptr));
        return FALSE;
    }
    if (!w->writer->Start(block)) {
        GST_ELEMENT_ERROR(sink, RESOURCE, WRITE, ("%s", utf8(w->writer->LastError()).constData()), (nullptr));
        return FALSE;
    }
    return TRUE;
}

GstFlowReturn wavRender(GstBaseSink* sink, GstBuffer* buffer)
{
    auto* w = KALVIO_WAV_DEST(sink);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_FLOW_ERROR;
    const Tdv_WaveDest::TWrite result = w->writer->Write(map.data, map.size);
    // Unmapped before the result is examined, so the success and error returns below all release
    // the buffer.
    gst_buffer_unmap(buffer, &map);
    switch (result) {
    case Tdv_WaveDest::TWrite::Ok: return GST_FLOW_OK;
    case Tdv_WaveDest::TWrite::TooLarge: {
        // The message is copied before Finish, which can replace it with an error of its own.
        // Finish then writes the sizes of the audio accepted so far, leaving a playable file
        // although the stream ends in an error.
        const QString message = w->writer->LastError();
        w->writer->Finish();
        GST_ELEMENT_ERROR(sink, RESOURCE, NO_SPACE_LEFT, ("%s", utf8(message).constData()), (nullptr));
        return GST_FLOW_ERROR;
    }
    case Tdv_WaveDest::TWrite::Failed: break;
    }
    const QString message = w->writer->LastError();
    w->writer->Finish();
    GST_ELEMENT_ERROR(sink, RESOURCE, WRITE, ("%s", utf8(message).constData()), (nullptr));
    return GST_FLOW_ERROR;
}

// The header is completed before the parent class handles the end of stream and announces it, so
// an application that waits for that message finds the sizes filled in. A failure posts an error,
// but the event still goes on to the parent.
gboolean wavEvent(GstBaseSink* sink, GstEvent* event)
{
    auto* w = KALVIO_WAV_DEST(sink);
    if (GST_EVENT_TYPE(event) == GST_EVENT_EOS && w->writer && !w->writer->Finish())
        GST_ELEMENT_ERROR(sink, RESOURCE, WRITE, ("%s", utf8(w->writer->LastError()).constData()), (nullptr));
    return GST_BASE_SINK_CLASS(kalvio_wav_dest_parent_class)->event(sink, event);
}

} // namespace

static void kalvio_wav_dest_class_init(KalvioWavDestClass* klass)
{
    auto* gobject = G_OBJECT_CLASS(klass);
    gobject->finalize = wavFinalize;
    const auto rw = GParamFlags(G_PARAM_READWRITE);
    InstallFieldProperty(gobject, PROP_LOCATION,
                         g_param_spec_string("location", "location", "WAV file path", nullptr, rw),
                         G_STRUCT_OFFSET(KalvioWavDest, location));
    // The minimum of 46 is the length of the header alone: 18 bytes from PcmFormat and the 28 that
    // BuildHeader puts around them.
    InstallFieldProperty(gobject, PROP_SIZE_LIMIT,
                         g_param_spec_uint64("size-limit", "size limit", "Largest file size in bytes", 46,
                                             Tdv_WaveDest::MaxFileSize, Tdv_WaveDest::MaxFileSize, rw),
                         G_STRUCT_OFFSET(KalvioWavDest, sizeLimit));
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, Tdv_WaveDest::FilterName, "Sink/File/Audio",
                                          "Writes PCM audio as a WAV file", Tdv_WaveDest::ClassId);
    AddPadTemplate(element, "sink", GST_PAD_SINK, GST_PAD_ALWAYS, kCaps);
    auto* base = GST_BASE_SINK_CLASS(klass);
    base->start = wavStart;
    base->stop = wavStop;
    base->set_caps = wavSetCaps;
    base->render = wavRender;
    base->event = wavEvent;
}

static void kalvio_wav_dest_init(KalvioWavDest* self)
{
    // GObject does not apply the default of a property that lacks the construct flag; without this
    // line the limit would start at 0.
    self->sizeLimit = Tdv_WaveDest::MaxFileSize;
    // Buffers are written as fast as they arrive instead of waiting for their time on the clock.
    gst_base_sink_set_sync(GST_BASE_SINK(self), FALSE);
}
