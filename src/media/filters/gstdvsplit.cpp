/*
 * Splits whole DV frames into sound buffers and the untouched frame. splitChain does the work for
 * each buffer: it reads the widescreen flag and the sound, makes the source pads at the first
 * usable frame, renews their caps when the format changes, then pushes the sound and last the
 * frame itself. splitSinkEvent keeps upstream's caps and stream-start away from those pads and
 * stores the segment, which AddPad replays on a pad made later. splitChangeState removes the pads
 * on the way down to READY, so that the next run builds them from its own first frame.
 */
#include "media/filters/gstdvsplit.h"

#include <cstring>

#include <gst/gst.h>

#include "dv/dvaudio.h"
#include "dv/dvcodes.h"
#include "media/filters/plugin.h"

using namespace kalvio;

struct _KalvioDVSplit {
    GstElement parent;
    GstPad* sink;
    GstPad* video;
    GstPad* audio[2];
    GstEvent* segment; // the last segment from upstream, for pads made later
    guint32 rate;      // of the sound pads' caps
    // Together with frameSize, what the video pad's present caps were made from; a frame that
    // differs in either brings new caps.
    gboolean wide;
    gsize frameSize;
};

G_DEFINE_TYPE(KalvioDVSplit, kalvio_dv_split, GST_TYPE_ELEMENT)
GST_ELEMENT_REGISTER_DEFINE(kalviodvsplit, DVSPLIT_FACTORY, GST_RANK_NONE, KALVIO_TYPE_DV_SPLIT)

namespace {

GstStaticPadTemplate splitSinkTemplate = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-dv, systemstream=(boolean)true"));
GstStaticPadTemplate splitVideoTemplate = GST_STATIC_PAD_TEMPLATE(
    "video", GST_PAD_SRC, GST_PAD_SOMETIMES, GST_STATIC_CAPS("video/x-dv, systemstream=(boolean)false"));
GstStaticPadTemplate splitAudioTemplate = GST_STATIC_PAD_TEMPLATE(
    "audio_%u", GST_PAD_SRC, GST_PAD_SOMETIMES,
    GST_STATIC_CAPS("audio/x-raw, format=(string)S16LE, layout=(string)interleaved, channels=(int)2, "
                    "rate=(int){32000, 44100, 48000}"));

// The pixel aspect ratio makes the 720 stored columns fill the screen shape. For 625 lines, 720 ×
// 16/15 = 768 over 576 is 4:3 and 720 × 64/45 = 1024 over 576 is 16:9; for 525 lines, 720 × 8/9 =
// 640 over 480 is 4:3.
GstCaps* VideoCaps(gsize size, bool wide)
{
    const bool pal = size == gsize(DV_FRAME_SIZE_625);
    return gst_caps_new_simple(
        "video/x-dv", "systemstream", G_TYPE_BOOLEAN, FALSE, "width", G_TYPE_INT, 720, "height", G_TYPE_INT,
        pal ? 576 : 480, "framerate", GST_TYPE_FRACTION, pal ? 25 : 30000, pal ? 1 : 1001, "pixel-aspect-ratio",
        GST_TYPE_FRACTION, pal ? (wide ? 64 : 16) : (wide ? 32 : 8), pal ? (wide ? 45 : 15) : (wide ? 27 : 9), nullptr);
}

GstCaps* AudioCaps(guint32 rate)
{
    return gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING, "interleaved",
                               "channels", G_TYPE_INT, 2, "rate", G_TYPE_INT, gint(rate), "channel-mask",
                               GST_TYPE_BITMASK, guint64(0x3), nullptr);
}

// The order matters. An inactive pad refuses events, so activation comes first; then stream-start,
// caps and segment, as GStreamer requires before data. The pad joins the element last, so that a
// pad-added handler finds it with its caps already set. The element owns the pad; the caller keeps
// its reference to caps.
GstPad* AddPad(KalvioDVSplit* self, GstStaticPadTemplate* templ, const char* name, GstCaps* caps)
{
    GstPad* pad = gst_pad_new_from_static_template(templ, name);
    gst_pad_use_fixed_caps(pad);
    gst_pad_set_active(pad, TRUE);
    gchar* id = gst_pad_create_stream_id(pad, GST_ELEMENT(self), name);
    gst_pad_push_event(pad, gst_event_new_stream_start(id));
    g_free(id);
    gst_pad_set_caps(pad, caps);
    if (self->segment) gst_pad_push_event(pad, gst_event_ref(self->segment));
    gst_element_add_pad(GST_ELEMENT(self), pad);
    return pad;
}

// An unlinked pad does not count as long as another one is linked: NOT_LINKED with OK gives OK,
// and NOT_LINKED comes out only when both are. Otherwise the first failure wins, so OK with ERROR
// gives ERROR.
GstFlowReturn Combine(GstFlowReturn a, GstFlowReturn b)
{
    if (a == GST_FLOW_NOT_LINKED) return b;
    if (b == GST_FLOW_NOT_LINKED) return a;
    if (a < GST_FLOW_OK) return a;
    return b;
}

GstFlowReturn splitChain(GstPad*, GstObject* parent, GstBuffer* buffer)
{
    KalvioDVSplit* self = KALVIO_DV_SPLIT(parent);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        gst_buffer_unref(buffer);
        return GST_FLOW_OK;
    }
    const int n = DVSequenceCount(map.size);
    if (n == 0) {
        // No whole frame: nothing to split.
        gst_buffer_unmap(buffer, &map);
        gst_buffer_unref(buffer);
        return GST_FLOW_OK;
    }
    bool wide = false;
    DecodeWideScreen(map.data, n, wide);
    TDVAudioSamples sound;
    const bool heard = ReadDVAudio(map.data, n, sound) && sound.samples > 0;
    gst_buffer_unmap(buffer, &map);

    const bool is525 = n == 10;
    // Without a duration from upstream, a 525-line frame lasts 33366666 ns and a 625-line one 40
    // ms.
    const GstClockTime duration = GST_BUFFER_DURATION_IS_VALID(buffer)
                                      ? GST_BUFFER_DURATION(buffer)
                                      : (is525 ? GstClockTime(1001) * GST_SECOND / 30000 : GST_SECOND / 25);
    // The pads, at the first frame: the sound first, as a camcorder's DV is read.
    if (!self->video) {
        // When the first frame's sound cannot be read, 48000 stands in until a readable frame
        // brings its own rate. The second pair is decided here for the whole run: no later frame
        // adds audio_1.
        self->rate = heard ? sound.sampleRate : 48000;
        GstCaps* acaps = AudioCaps(self->rate);
        self->audio[0] = AddPad(self, &splitAudioTemplate, "audio_0", acaps);
        if (heard && sound.twelveBit) self->audio[1] = AddPad(self, &splitAudioTemplate, "audio_1", acaps);
        gst_caps_unref(acaps);
        GstCaps* vcaps = VideoCaps(map.size, wide);
        self->video = AddPad(self, &splitVideoTemplate, "video", vcaps);
        gst_caps_unref(vcaps);
        self->wide = wide;
        self->frameSize = map.size;
        gst_element_no_more_pads(GST_ELEMENT(self));
    } else if (wide != bool(self->wide) || map.size != self->frameSize) {
        GstCaps* vcaps = VideoCaps(map.size, wide);
        gst_pad_set_caps(self->video, vcaps);
        gst_caps_unref(vcaps);
        self->wide = wide;
        self->frameSize = map.size;
    }
    // New caps must go out ahead of the samples they describe, and the length of a silence further
    // down is counted with this rate.
    if (heard && sound.sampleRate != self->rate) {
        self->rate = sound.sampleRate;
        GstCaps* acaps = AudioCaps(self->rate);
        for (GstPad* pad : self->audio)
            if (pad) gst_pad_set_caps(pad, acaps);
        gst_caps_unref(acaps);
    }

    GstFlowReturn result = GST_FLOW_NOT_LINKED;
    for (int k = 0; k < 2; ++k) {
        if (!self->audio[k]) continue;
        // The frame's samples, or silence of the frame's length when they cannot be read.
        const size_t samples =
            heard ? sound.samples : size_t(gst_util_uint64_scale_round(duration, self->rate, GST_SECOND));
        // Four bytes per sample: two channels of 16 bits. A silent 40 ms frame at 48000 Hz takes
        // 1920 samples, so 7680 bytes; a silent 525-line frame takes 1602.
        GstBuffer* out = gst_buffer_new_allocate(nullptr, samples * 4, nullptr);
        GstMapInfo w;
        gst_buffer_map(out, &w, GST_MAP_WRITE);
        std::memset(w.data, 0, w.size);
        // The size test keeps the copy inside the pair's data; a pair that is absent or too short,
        // such as the second one when the sound is no longer 12-bit, leaves the zeros in place.
        if (heard && sound.pair[k].size() >= samples * 2) std::memcpy(w.data, sound.pair[k].data(), samples * 4);
        gst_buffer_unmap(out, &w);
        GST_BUFFER_PTS(out) = GST_BUFFER_PTS(buffer);
        GST_BUFFER_DURATION(out) = duration;
        result = Combine(result, gst_pad_push(self->audio[k], out));
    }
    // The push gives the input buffer away, so it comes after the loop that still reads its
    // timestamp.
    return Combine(result, gst_pad_push(self->video, buffer));
}

gboolean splitSinkEvent(GstPad* pad, GstObject* parent, GstEvent* event)
{
    KalvioDVSplit* self = KALVIO_DV_SPLIT(parent);
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_CAPS:
    case GST_EVENT_STREAM_START:
        // The pads have their own.
        gst_event_unref(event);
        return TRUE;
    // The stored event is a reference of its own, so the same event still travels on to the pads
    // that exist.
    case GST_EVENT_SEGMENT: gst_event_replace(&self->segment, event); break;
    case GST_EVENT_EOS:
        // With no source pad there is nothing to carry the end of stream downstream, so an error
        // tells the application instead.
        if (!self->video) {
            GST_ELEMENT_ERROR(self, STREAM, DEMUX, ("Aucune image DV"), (nullptr));
            gst_event_unref(event);
            return TRUE;
        }
        break;
    default: break;
    }
    return gst_pad_event_default(pad, parent, event);
}

GstStateChangeReturn splitChangeState(GstElement* element, GstStateChange transition)
{
    KalvioDVSplit* self = KALVIO_DV_SPLIT(element);
    // The parent goes first: on the way down it deactivates the pads, which waits for splitChain
    // to return, and only then can they be removed. The pointers are cleared because splitChain
    // takes a null video as the sign to build the pads.
    const GstStateChangeReturn ret = GST_ELEMENT_CLASS(kalvio_dv_split_parent_class)->change_state(element, transition);
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) {
        for (GstPad*& pad : self->audio)
            if (pad) {
                gst_element_remove_pad(element, pad);
                pad = nullptr;
            }
        if (self->video) {
            gst_element_remove_pad(element, self->video);
            self->video = nullptr;
        }
        gst_event_replace(&self->segment, nullptr);
    }
    return ret;
}

void splitFinalize(GObject* object)
{
    gst_event_replace(&KALVIO_DV_SPLIT(object)->segment, nullptr);
    G_OBJECT_CLASS(kalvio_dv_split_parent_class)->finalize(object);
}

} // namespace

static void kalvio_dv_split_class_init(KalvioDVSplitClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = splitFinalize;
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Brezac DV splitter", "Codec/Demuxer", "DV frames and their sound",
                                          "Kalvio");
    gst_element_class_add_static_pad_template(element, &splitSinkTemplate);
    gst_element_class_add_static_pad_template(element, &splitVideoTemplate);
    gst_element_class_add_static_pad_template(element, &splitAudioTemplate);
    element->change_state = splitChangeState;
}

// Only the sink exists from the start; AddPad makes the others once a frame has shown what they
// carry.
static void kalvio_dv_split_init(KalvioDVSplit* self)
{
    self->sink = gst_pad_new_from_static_template(&splitSinkTemplate, "sink");
    gst_pad_set_chain_function(self->sink, splitChain);
    gst_pad_set_event_function(self->sink, splitSinkEvent);
    gst_element_add_pad(GST_ELEMENT(self), self->sink);
}
