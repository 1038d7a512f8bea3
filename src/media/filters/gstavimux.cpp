/*
 * Writes one DV video input and up to two sound inputs into an AVI file, as an aggregator whose
 * source pad carries only empty progress buffers. Buffers pass through muxClip, which trims them
 * to their segment, before muxAggregate sees them. The first usable frame opens the file and fixes
 * its type, its television system and its sound streams. From then on muxAggregate writes the
 * sound that starts before the end of the last written frame, then the next frame, so sound and
 * picture stay interleaved. The end of the video drains the remaining sound and closes the file; a
 * stop or a flush closes one that is still open.
 */
#include "media/filters/gstavimux.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <gst/gst.h>

#include <QFile>
#include <QString>

#include "avi/aviwriter.h"
#include "dv/dvcodes.h"
#include "media/filters/elementclass.h"

using namespace kalvio;

namespace {

// Both durations only stand in for a buffer that carries none of its own.
constexpr GstClockTime kPalFrame = GST_SECOND / 25;
// Multiplying before dividing loses only the fraction of a nanosecond: 1001 × 1000000000 / 30000
// gives 33366666 ns.
constexpr GstClockTime kNtscFrame = GstClockTime(1001) * GST_SECOND / 30000;

// One sound pad and its place in the file. The format fields stay zero until openFile reads the
// pad's caps, which it does only for a type 2 file.
struct AudioInput {
    GstAggregatorPad* pad = nullptr;
    int channels = 0;
    int rate = 0;
    int firstStream = -1; // index of its first AVI audio stream, -1: not written
    int streams = 0;      // 1, or 2 for a four-channel pad
};

} // namespace

// GObject hands out this instance as zeroed memory and runs no C++ constructors, so the writer and
// the vector are pointers, made in kalvio_avi_mux_init and deleted in muxFinalize.
struct _KalvioAviMux {
    GstAggregator parent;
    // settings, under the object lock
    gchar* location;
    gint dvtype;
    gchar* info;
    // streaming state, on the aggregating thread (pads also under the object lock)
    TAviWriter* writer;
    // A plain pointer without a reference, like the pads in the audio list; muxReleasePad clears
    // it when the pad goes.
    GstAggregatorPad* video;
    std::vector<AudioInput>* audio;
    // True from a successful open until finishFile; while it is false, the next frame leads to
    // openFile.
    gboolean opened;
    GstClockTime vend; // end of the frame written last, NONE before the first
    guint frames;
    guint skipped;
    gsize frameSize; // of the system the file was opened with
};

G_DEFINE_TYPE(KalvioAviMux, kalvio_avi_mux, GST_TYPE_AGGREGATOR)

namespace {

// Property numbers start at 1 because GObject reserves 0.
enum { PROP_0, PROP_LOCATION, PROP_DVTYPE, PROP_INFO, PROP_FRAMES };

GstStaticPadTemplate muxVideoTemplate =
    GST_STATIC_PAD_TEMPLATE("video_%u", GST_PAD_SINK, GST_PAD_REQUEST, GST_STATIC_CAPS(KALVIO_AVI_VIDEO_CAPS));
GstStaticPadTemplate muxAudioTemplate =
    GST_STATIC_PAD_TEMPLATE("audio_%u", GST_PAD_SINK, GST_PAD_REQUEST, GST_STATIC_CAPS(KALVIO_AVI_AUDIO_CAPS));
// The output holds no media data: the buffers sent here carry only a time and a duration.
GstStaticPadTemplate muxSrcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("application/x-kalvio-progress"));

bool isVideoPad(KalvioAviMux* self, GstAggregatorPad* pad) { return pad == self->video; }

// The parent's finalize comes last because it releases the instance whose fields are used here.
void muxFinalize(GObject* object)
{
    KalvioAviMux* self = KALVIO_AVI_MUX(object);
    delete self->writer;
    delete self->audio;
    FreeFieldProperties(object);
    G_OBJECT_CLASS(kalvio_avi_mux_parent_class)->finalize(object);
}

// Accepts one video pad and two sound pads, and refuses any further request by returning null. The
// requested name is ignored: sound pads are numbered by how many are present, so the first is
// audio_0 and the next audio_1.
GstAggregatorPad* muxCreateNewPad(GstAggregator* agg, GstPadTemplate* templ, const gchar*, const GstCaps*)
{
    KalvioAviMux* self = KALVIO_AVI_MUX(agg);
    const bool video = kalvio::IsAviVideoTemplate(templ);
    GST_OBJECT_LOCK(self);
    const bool full = video ? self->video != nullptr : self->audio->size() >= 2;
    const size_t audioIndex = self->audio->size();
    GST_OBJECT_UNLOCK(self);
    if (full) return nullptr;
    gchar* name = video ? g_strdup("video_0") : g_strdup_printf("audio_%u", guint(audioIndex));
    auto* pad = GST_AGGREGATOR_PAD(
        g_object_new(GST_TYPE_AGGREGATOR_PAD, "name", name, "direction", GST_PAD_SINK, "template", templ, nullptr));
    g_free(name);
    GST_OBJECT_LOCK(self);
    if (video) {
        self->video = pad;
    } else {
        AudioInput input;
        input.pad = pad;
        self->audio->push_back(input);
    }
    GST_OBJECT_UNLOCK(self);
    return pad;
}

// The pad leaves the element's own records before the parent class removes it, since those records
// would otherwise keep pointing at a pad that may be gone.
void muxReleasePad(GstElement* element, GstPad* pad)
{
    KalvioAviMux* self = KALVIO_AVI_MUX(element);
    GST_OBJECT_LOCK(self);
    if (GST_PAD_CAST(self->video) == pad) self->video = nullptr;
    for (auto it = self->audio->begin(); it != self->audio->end(); ++it)
        if (GST_PAD_CAST(it->pad) == pad) {
            self->audio->erase(it);
            break;
        }
    GST_OBJECT_UNLOCK(self);
    GST_ELEMENT_CLASS(kalvio_avi_mux_parent_class)->release_pad(element, pad);
}

// Closes the file, valid, if one is open.
bool finishFile(KalvioAviMux* self, QString* error)
{
    if (!self->opened) return true;
    // Cleared before finishing, so a later call does nothing: muxStop after a normal end of stream
    // does not finish the same file twice.
    self->opened = FALSE;
    const bool ok = self->writer->finish();
    if (!ok && error) *error = self->writer->lastError();
    return ok;
}

void resetStreaming(KalvioAviMux* self)
{
    self->vend = GST_CLOCK_TIME_NONE;
    // The frame count can be read as a property from other threads, hence the lock; the time and
    // the skipped count belong to the streaming thread.
    GST_OBJECT_LOCK(self);
    self->frames = 0;
    GST_OBJECT_UNLOCK(self);
    self->skipped = 0;
}

// No file is opened here, because its format is known only once the first frame and the sound caps
// have arrived.
gboolean muxStart(GstAggregator* agg)
{
    KalvioAviMux* self = KALVIO_AVI_MUX(agg);
    resetStreaming(self);
    return TRUE;
}

// Closes a file that was stopped before the video ended. A failure is only a warning at this
// point, and the element still stops.
gboolean muxStop(GstAggregator* agg)
{
    KalvioAviMux* self = KALVIO_AVI_MUX(agg);
    QString error;
    if (!finishFile(self, &error))
        GST_ELEMENT_WARNING(self, RESOURCE, WRITE, ("%s", error.toUtf8().constData()), (nullptr));
    return TRUE;
}

GstFlowReturn muxFlush(GstAggregator* agg)
{
    // A flushing seek: the file starts again with what comes after it.
    KalvioAviMux* self = KALVIO_AVI_MUX(agg);
    // With the file closed, the next frame goes through openFile again, which reads the settings
    // afresh.
    finishFile(self, nullptr);
    resetStreaming(self);
    return GST_FLOW_OK;
}

// A buffer time as running time on its pad (encoders may shift their timestamps and segments).
GstClockTime runningTime(GstAggregatorPad* pad, GstClockTime t)
{
    // A time that is missing or not counted in a time segment is returned as it is. Callers must
    // expect an invalid result, also for a time outside the segment.
    if (!GST_CLOCK_TIME_IS_VALID(t) || pad->segment.format != GST_FORMAT_TIME) return t;
    return gst_segment_to_running_time(&pad->segment, GST_FORMAT_TIME, t);
}

// Any size other than that of a 525-line frame counts as PAL, including the 0 left when a buffer
// could not be mapped.
GstClockTime frameDurationOf(size_t size) { return size == DV_FRAME_SIZE_525 ? kNtscFrame : kPalFrame; }

// Owns the buffer it is given: it returns that buffer, returns a cut copy after releasing it, or
// releases it and returns null to drop it. Buffers without a time, or in a segment of another
// format, pass untouched.
GstBuffer* muxClip(GstAggregator* agg, GstAggregatorPad* pad, GstBuffer* buffer)
{
    KalvioAviMux* self = KALVIO_AVI_MUX(agg);
    const GstSegment& seg = pad->segment;
    if (seg.format != GST_FORMAT_TIME || !GST_BUFFER_PTS_IS_VALID(buffer)) return buffer;
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    const GstClockTime start = seg.start;
    const GstClockTime stop = seg.stop;
    if (isVideoPad(self, pad)) {
        const GstClockTime duration = GST_BUFFER_DURATION_IS_VALID(buffer)
                                          ? GST_BUFFER_DURATION(buffer)
                                          : frameDurationOf(gst_buffer_get_size(buffer));
        // A frame cannot be cut, so its middle decides. With a start of 1.000 s, a 40 ms frame at
        // 0.990 s has its middle at 1.010 s and stays, while one at 0.970 s goes. A middle exactly
        // on the stop is out, so two adjoining segments do not both take the same frame.
        const GstClockTime middle = pts + duration / 2;
        if (middle < start || (GST_CLOCK_TIME_IS_VALID(stop) && middle >= stop)) {
            gst_buffer_unref(buffer);
            return nullptr;
        }
        return buffer;
    }
    // Audio: cut to the samples of [start, stop).
    GstCaps* caps = gst_pad_get_current_caps(GST_PAD(pad));
    gint rate = 0, channels = 0;
    if (caps) {
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        gst_structure_get_int(s, "rate", &rate);
        gst_structure_get_int(s, "channels", &channels);
        gst_caps_unref(caps);
    }
    // Without a rate and a channel count the sample positions cannot be worked out, so the buffer
    // stays whole.
    if (rate <= 0 || channels <= 0) return buffer;
    // Two bytes for each channel, matching the 16 bits given to the writer in openFile.
    const gsize frameBytes = gsize(channels) * 2;
    const gsize size = gst_buffer_get_size(buffer);
    const guint64 samples = size / frameBytes;
    // Sample positions relative to the segment's start, rounded to the nearest sample.
    auto sampleAt = [rate](GstClockTime t) { return gst_util_uint64_scale_round(t, guint64(rate), GST_SECOND); };
    // At 48000 Hz, with a segment from 1.000 s to 1.010 s, a buffer of 1920 samples at 0.980 s has
    // first = 47040. The start is sample 48000, so from = 960; the stop is sample 48480, so to =
    // 1440. The 480 samples kept begin at 1.000 s and last 10 ms.
    const guint64 first = sampleAt(pts);
    guint64 from = 0, to = samples;
    const guint64 startSample = sampleAt(start);
    // The comparison guards the unsigned subtraction, which would wrap round for a buffer that
    // begins after the start.
    if (startSample > first) from = std::min<guint64>(samples, startSample - first);
    if (GST_CLOCK_TIME_IS_VALID(stop)) {
        const guint64 stopSample = sampleAt(stop);
        // A stop at or before the buffer's first sample gives 0, which makes the range empty and
        // drops the buffer below.
        to = stopSample > first ? std::min<guint64>(samples, stopSample - first) : 0;
    }
    if (from >= to) {
        gst_buffer_unref(buffer);
        return nullptr;
    }
    if (from == 0 && to == samples) return buffer;
    GstBuffer* part = gst_buffer_copy_region(buffer, GST_BUFFER_COPY_ALL, from * frameBytes, (to - from) * frameBytes);
    // The times of the part are worked out from its sample counts, since the original ones
    // describe the whole buffer.
    GST_BUFFER_PTS(part) = pts + gst_util_uint64_scale_round(from, GST_SECOND, guint64(rate));
    GST_BUFFER_DURATION(part) = gst_util_uint64_scale_round(to - from, GST_SECOND, guint64(rate));
    gst_buffer_unref(buffer);
    return part;
}

// False means that the caps have not arrived or lack a usable rate or channel count; openFile then
// waits for the pad unless it has ended.
bool readAudioFormat(AudioInput& input)
{
    GstCaps* caps = gst_pad_get_current_caps(GST_PAD(input.pad));
    if (!caps) return false;
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    gst_structure_get_int(s, "rate", &input.rate);
    gst_structure_get_int(s, "channels", &input.channels);
    gst_caps_unref(caps);
    return input.rate > 0 && input.channels > 0;
}

// Missing caps or a missing field count as false, which makes openFile choose type 2 when the
// property leaves the choice open.
bool videoIsSystemStream(GstAggregatorPad* pad)
{
    GstCaps* caps = gst_pad_get_current_caps(GST_PAD(pad));
    gboolean system = FALSE;
    if (caps) {
        gst_structure_get_boolean(gst_caps_get_structure(caps, 0), "systemstream", &system);
        gst_caps_unref(caps);
    }
    return system;
}

// Posts the error on the bus and gives the flow value that ends streaming, so callers can return
// its result directly.
GstFlowReturn failWrite(KalvioAviMux* self, const QString& text)
{
    GST_ELEMENT_ERROR(self, RESOURCE, WRITE, ("%s", text.toUtf8().constData()), (nullptr));
    return GST_FLOW_ERROR;
}

// Opens the file from the first frame and the audio formats. NEED_DATA while an audio pad has not
// told its format yet.
GstFlowReturn openFile(KalvioAviMux* self, GstBuffer* frame)
{
    AviWriterOptions options;
    GST_OBJECT_LOCK(self);
    const QString location = QFile::decodeName(self->location ? self->location : "");
    const int dvtype = self->dvtype;
    const std::string info = self->info ? self->info : "";
    GST_OBJECT_UNLOCK(self);
    // An explicit 1 or 2 wins. With 0, a system stream, whose frames carry their own sound, gives
    // type 1, and plain DV video gives type 2 with separate sound streams.
    options.dvType = dvtype == 1 || dvtype == 2 ? dvtype : (videoIsSystemStream(self->video) ? 1 : 2);
    const gsize firstSize = gst_buffer_get_size(frame);
    // The file stays closed after this OK; muxAggregate goes on to its own size check, and the
    // next frame tries to open again.
    if (DVSequenceCount(firstSize) == 0) return GST_FLOW_OK; // not a frame: left out below
    options.pal = firstSize != DV_FRAME_SIZE_525;
    if (!info.empty()) options.info.push_back({"IBRZ", info});
    // A type 1 file gets no separate sound streams: firstStream stays -1, and writeAudioBuffer
    // lets the sound of such pads go unwritten.
    if (options.dvType == 2) {
        for (AudioInput& input : *self->audio) {
            if (!readAudioFormat(input)) {
                // Waiting here loses nothing: the frame was only peeked and stays queued, and the
                // options are built anew on the next call.
                if (!gst_aggregator_pad_is_eos(input.pad)) return GST_AGGREGATOR_FLOW_NEED_DATA;
                continue; // a stream that never came
            }
            input.streams = input.channels == 4 ? 2 : 1;
            // The file takes two sound streams at most. If a stereo pad already has stream 0, a
            // four-channel pad would need two more, making three, so it is left out whole. Alone,
            // it takes streams 0 and 1.
            if (options.audio.size() + size_t(input.streams) > 2) continue;
            input.firstStream = int(options.audio.size());
            for (int k = 0; k < input.streams; ++k)
                options.audio.push_back({uint32_t(input.rate), uint16_t(input.channels == 4 ? 2 : input.channels), 16});
        }
    }
    if (location.isEmpty()) return failWrite(self, QStringLiteral("Aucun fichier de destination"));
    if (!self->writer->open(location, options)) return failWrite(self, self->writer->lastError());
    self->opened = TRUE;
    self->frameSize = options.pal ? DV_FRAME_SIZE_625 : DV_FRAME_SIZE_525;
    return GST_FLOW_OK;
}

bool writeAudioBuffer(KalvioAviMux* self, const AudioInput& input, GstBuffer* buffer)
{
    // A pad without a stream still has its buffers consumed, as a success; otherwise its queue
    // would fill and hold up the sender.
    if (input.firstStream < 0) return true;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return true;
    bool ok = true;
    if (input.streams == 1) {
        ok = self->writer->writeAudio(input.firstStream, map.data, map.size);
    } else {
        // Two stereo pairs: channels 0-1 and 2-3 of each sample.
        const size_t samples = map.size / 8;
        // Four 16-bit channels make 8 bytes per sample, of which each pair takes 4: a buffer of
        // 7680 bytes holds 960 samples and gives two blocks of 3840 bytes.
        std::vector<uint8_t> a(samples * 4), b(samples * 4);
        for (size_t i = 0; i < samples; ++i) {
            std::memcpy(&a[i * 4], map.data + i * 8, 4);
            std::memcpy(&b[i * 4], map.data + i * 8 + 4, 4);
        }
        ok = self->writer->writeAudio(input.firstStream, a.data(), a.size())
             && self->writer->writeAudio(input.firstStream + 1, b.data(), b.size());
    }
    gst_buffer_unmap(buffer, &map);
    return ok;
}

// One call writes at most one frame, preceded by the sound due before it. Returning NEED_DATA asks
// to be called again when more has arrived; the sound already written has left its queue, so the
// next call does not repeat it.
GstFlowReturn muxAggregate(GstAggregator* agg, gboolean)
{
    KalvioAviMux* self = KALVIO_AVI_MUX(agg);
    if (!self->video) {
        // The demuxer announces its audio before its video: wait for the video.
        g_usleep(1000);
        return GST_AGGREGATOR_FLOW_NEED_DATA;
    }
    // Peeking gives a reference of its own and leaves the buffer queued. Each return below that
    // still holds the frame must therefore release it, and the queue's copy goes only through the
    // drop call.
    GstBuffer* frame = gst_aggregator_pad_peek_buffer(self->video);
    const bool videoDone = !frame && gst_aggregator_pad_is_eos(self->video);

    if (!self->opened) {
        if (videoDone) {
            // Nothing to write: drain the audio and end.
            for (AudioInput& input : *self->audio) gst_aggregator_pad_drop_buffer(input.pad);
            // Each call drops one buffer per sound pad, and OK brings another call, until the pads
            // have all ended.
            bool allDone = true;
            for (AudioInput& input : *self->audio) allDone = allDone && gst_aggregator_pad_is_eos(input.pad);
            return allDone ? GST_FLOW_EOS : GST_FLOW_OK;
        }
        if (!frame) return GST_AGGREGATOR_FLOW_NEED_DATA;
        const GstFlowReturn opened = openFile(self, frame);
        if (opened != GST_FLOW_OK) {
            gst_buffer_unref(frame);
            return opened;
        }
    }

    // The audio of the frame written last (all of it once the video has ended).
    if (GST_CLOCK_TIME_IS_VALID(self->vend) || videoDone) {
        // The first frame is written before any sound, as vend is not yet set. For PAL it sets
        // vend to 40 ms; the next call writes the sound buffers that start before 40 ms, each one
        // whole, leaves one starting at 40 ms queued, and then writes the second frame.
        for (AudioInput& input : *self->audio) {
            for (;;) {
                GstBuffer* sound = gst_aggregator_pad_peek_buffer(input.pad);
                if (!sound) {
                    // An empty queue is not enough to move on: the pad's next buffer may still
                    // belong before vend, and writing the frame first would break the
                    // interleaving.
                    if (gst_aggregator_pad_is_eos(input.pad)) break;
                    if (frame) gst_buffer_unref(frame);
                    return GST_AGGREGATOR_FLOW_NEED_DATA;
                }
                // Running time makes pads with different segments comparable. Sound without a
                // usable time is written at once, as it would otherwise block its pad.
                const GstClockTime at = runningTime(input.pad, GST_BUFFER_PTS(sound));
                const bool belongs = videoDone || !GST_CLOCK_TIME_IS_VALID(at) || at < self->vend;
                if (!belongs) {
                    gst_buffer_unref(sound);
                    break;
                }
                const bool ok = writeAudioBuffer(self, input, sound);
                gst_buffer_unref(sound);
                gst_aggregator_pad_drop_buffer(input.pad);
                if (!ok) {
                    if (frame) gst_buffer_unref(frame);
                    return failWrite(self, self->writer->lastError());
                }
            }
        }
    }

    // Reached only when the sound pads are drained too, so the file is complete. Unlike in
    // muxStop, a failure to finish is an error here.
    if (videoDone) {
        QString error;
        if (!finishFile(self, &error)) return failWrite(self, error);
        return GST_FLOW_EOS;
    }
    if (!frame) return GST_AGGREGATOR_FLOW_NEED_DATA;

    GstMapInfo map;
    // Two clocks are needed: running time is compared with the sound, while stream time is the
    // position reported downstream.
    const GstClockTime pts = runningTime(self->video, GST_BUFFER_PTS(frame));
    const GstClockTime streamPts =
        GST_BUFFER_PTS_IS_VALID(frame)
            ? gst_segment_to_stream_time(&self->video->segment, GST_FORMAT_TIME, GST_BUFFER_PTS(frame))
            : GST_CLOCK_TIME_NONE;
    // Kept apart because a frame that is left out is not a failure: ok turns false only when the
    // writer refuses, and written tells whether the frame went into the file.
    bool ok = true, written = false;
    gsize size = 0;
    if (gst_buffer_map(frame, &map, GST_MAP_READ)) {
        size = map.size;
        // A frame of the other system (a change inside the file) or no whole frame is left out.
        if (map.size == self->frameSize) {
            ok = self->writer->writeVideoFrame(map.data, map.size);
            written = ok;
        }
        gst_buffer_unmap(frame, &map);
    }
    const GstClockTime duration =
        GST_BUFFER_DURATION_IS_VALID(frame) ? GST_BUFFER_DURATION(frame) : frameDurationOf(size);
    gst_buffer_unref(frame);
    gst_aggregator_pad_drop_buffer(self->video);
    if (!ok) return failWrite(self, self->writer->lastError());
    // A frame left out moves neither vend nor the progress. The sound of its time waits until a
    // later frame that is written carries vend past it.
    if (!written) {
        ++self->skipped;
        return GST_FLOW_OK;
    }
    GST_OBJECT_LOCK(self);
    ++self->frames;
    GST_OBJECT_UNLOCK(self);
    // A frame without a time follows on from the one before: after a frame at 80 ms lasting 40 ms
    // vend is 120 ms, and an untimed 40 ms frame takes it to 160 ms. An untimed first frame counts
    // from zero.
    self->vend = GST_CLOCK_TIME_IS_VALID(pts)          ? pts + duration
                 : GST_CLOCK_TIME_IS_VALID(self->vend) ? self->vend + duration
                                                       : duration;

    GstBuffer* tick = gst_buffer_new();
    // The progress in stream time: what the file has reached.
    GST_BUFFER_PTS(tick) = GST_CLOCK_TIME_IS_VALID(streamPts) ? streamPts : self->vend - duration;
    GST_BUFFER_DURATION(tick) = duration;
    // Hands the buffer over, and passes on the flow result from downstream so that streaming stops
    // when downstream does.
    return gst_aggregator_finish_buffer(agg, tick);
}

} // namespace

// Compares only the first five characters, so the template name video_%u matches; a null template
// counts as not video.
bool kalvio::IsAviVideoTemplate(GstPadTemplate* templ)
{
    return templ && std::strncmp(GST_PAD_TEMPLATE_NAME_TEMPLATE(templ), "video", 5) == 0;
}

// When forwarded is set, the properties are installed plainly and the class must supply its own
// set_property and get_property. Otherwise they are bound to fields at the given offsets, which
// are valid only for a KalvioAviMux instance.
void kalvio::InstallAviWriterProperties(GObjectClass* gobject, bool forwarded)
{
    const auto rw = GParamFlags(G_PARAM_READWRITE);
    const struct {
        guint id;
        GParamSpec* pspec;
        glong offset;
    } rows[] = {
        {PROP_LOCATION, g_param_spec_string("location", "location", "AVI file", nullptr, rw),
         G_STRUCT_OFFSET(KalvioAviMux, location)},
        {PROP_DVTYPE, g_param_spec_int("dvtype", "dvtype", "0 from the caps, 1 or 2", 0, 2, 0, rw),
         G_STRUCT_OFFSET(KalvioAviMux, dvtype)},
        {PROP_INFO, g_param_spec_string("info", "info", "INFO/IBRZ text", nullptr, rw),
         G_STRUCT_OFFSET(KalvioAviMux, info)},
        {PROP_FRAMES, g_param_spec_uint("frames", "frames", "frames written", 0, G_MAXUINT, 0, G_PARAM_READABLE),
         G_STRUCT_OFFSET(KalvioAviMux, frames)},
    };
    for (const auto& row : rows) {
        if (forwarded)
            g_object_class_install_property(gobject, row.id, row.pspec);
        else
            InstallFieldProperty(gobject, row.id, row.pspec, row.offset);
    }
}

static void kalvio_avi_mux_class_init(KalvioAviMuxClass* klass)
{
    auto* gobject = G_OBJECT_CLASS(klass);
    gobject->finalize = muxFinalize;
    InstallAviWriterProperties(gobject, false);
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Brezac AVI mux", "Codec/Muxer", "DV AVI writer", "Kalvio");
    gst_element_class_add_static_pad_template_with_gtype(element, &muxVideoTemplate, GST_TYPE_AGGREGATOR_PAD);
    gst_element_class_add_static_pad_template_with_gtype(element, &muxAudioTemplate, GST_TYPE_AGGREGATOR_PAD);
    gst_element_class_add_static_pad_template_with_gtype(element, &muxSrcTemplate, GST_TYPE_AGGREGATOR_PAD);
    element->release_pad = muxReleasePad;
    auto* agg = GST_AGGREGATOR_CLASS(klass);
    agg->create_new_pad = muxCreateNewPad;
    agg->start = muxStart;
    agg->stop = muxStop;
    agg->flush = muxFlush;
    agg->clip = muxClip;
    agg->aggregate = muxAggregate;
}

static void kalvio_avi_mux_init(KalvioAviMux* self)
{
    // Both objects must exist before the first pad request, because muxCreateNewPad reads the
    // audio list at once.
    self->writer = new TAviWriter();
    self->audio = new std::vector<AudioInput>();
    resetStreaming(self);
    // Each input holds up to half a second of buffers: with none (the aggregator's default when
    // not live), every buffer waits on its input until the one before is written, a hand-over of
    // threads per buffer and input that cost more than the writing. The writer only ever runs
    // with file sources (not live), where the latency sets no deadline.
    g_object_set(self, "latency", guint64(500 * GST_MSECOND), nullptr);
}
