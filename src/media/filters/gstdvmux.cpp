// kalviodvmux: writes one or two PCM streams into the audio blocks of DV frames. The video
// drives: every frame goes out, with its timestamps and its record (KalvioFrameMeta), and only
// its audio blocks rewritten; a frame waits for the audio it needs, and once an audio stream
// has ended its part is silence. Packs outside the audio blocks (header, subcode, VAUX) are
// never touched.
//
// Audio: two streams at 32 kHz go in as 12-bit four-channel sound (first stream = first pair);
// otherwise the first stream (with caps) goes in as 16-bit stereo at its rate and the second is
// read and dropped. Without any audio stream the frames pass unchanged.
//
// Each sink pad must be fed from its own streaming thread (a queue before each): a frame waits
// for audio, and audio waits when more than a few seconds of it are ahead of the video.
#include "media/filters/gstdvmux.h"
#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <gst/gst.h>

#include "dv/dvaudio.h"
#include "dv/dvcodes.h"
#include "media/filters/plugin.h"

using namespace kalvio;

namespace {

// Size of the slot array; it also limits how many audio pads requestPad hands out.
constexpr int MAX_AUDIO = 2;
constexpr uint32_t AHEAD_SECONDS = 4; // audio kept ahead of the video at most

// One audio slot, guarded by MuxState::lock. A null pad marks the slot as free, and a rate of 0
// means that no caps have arrived yet.
struct AudioInput {
    GstPad* pad = nullptr;
    uint32_t rate = 0;
    std::vector<int16_t> values; // interleaved left/right, not yet used
    size_t start = 0;            // first unused value in `values`
    bool eos = false;
    bool flushing = false;
    // Counts single values, not stereo samples: one sample is two values, hence the factors of 2
    // wherever this is compared with a sample count.
    size_t available() const { return values.size() - start; }
    // Drops the queued audio and the end mark, but keeps the pad, the rate and the flushing flag.
    void reset()
    {
        values.clear();
        start = 0;
        eos = false;
    }
};

// State shared by the video and audio streaming threads. One condition serves both directions,
// video waiting for audio and audio waiting for room, so changes are announced with notify_all:
// waking a single thread could pick one whose condition is still false.
struct MuxState {
    std::mutex lock;
    std::condition_variable changed;
    std::array<AudioInput, MAX_AUDIO> audio;
    // Position in the sequence of per-frame sample counts; buffers of unrecognised size do not
    // advance it.
    uint64_t frameIndex = 0;
    // Set by a flush on the video pad or by the element stopping; it ends the waits of both kinds
    // of chain.
    bool flushing = false;
    // Set at the end of the video; audio arriving afterwards is discarded.
    bool videoDone = false;
};

} // namespace

struct _KalvioDvMux {
    GstElement parent;
    GstPad* video;
    GstPad* src;
    // Held by pointer because GObject allocates the instance as zeroed memory and runs no C++
    // constructors for the mutex and vectors.
    MuxState* state;
};

G_DEFINE_TYPE(KalvioDvMux, kalvio_dv_mux, GST_TYPE_ELEMENT)
GST_ELEMENT_REGISTER_DEFINE(kalviodvmux, DVMUX_FACTORY, GST_RANK_NONE, KALVIO_TYPE_DV_MUX)

namespace {

GstStaticPadTemplate muxVideoTemplate =
    GST_STATIC_PAD_TEMPLATE("video", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-dv"));
GstStaticPadTemplate muxAudioTemplate = GST_STATIC_PAD_TEMPLATE(
    "audio_%u", GST_PAD_SINK, GST_PAD_REQUEST,
    GST_STATIC_CAPS("audio/x-raw, format = (string) S16LE, layout = (string) interleaved, channels = (int) 2, "
                    "rate = (int) { 32000, 44100, 48000 }"));
GstStaticPadTemplate muxSrcTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-dv, systemstream = (boolean) true"));

// The caller must hold the state lock. Gives -1 for a pad that has no slot, for instance one just
// released.
int audioIndex(KalvioDvMux* mux, GstPad* pad)
{
    for (int i = 0; i < MAX_AUDIO; ++i)
        if (mux->state->audio[i].pad == pad) return i;
    return -1;
}

// Takes `count` samples of an input (silence for what it lacks).
std::vector<int16_t> take(AudioInput& in, uint32_t count)
{
    std::vector<int16_t> out(size_t(count) * 2, 0);
    // With count 1920 and 3000 values queued, 3840 are returned: the 3000, then 840 zeros left
    // from the initialisation.
    const size_t n = std::min(out.size(), in.available());
    std::copy_n(in.values.begin() + ptrdiff_t(in.start), n, out.begin());
    in.start += n;
    // Used values are erased only past 1048576 of them, about 11 seconds of stereo at 48 kHz,
    // because erasing moves the rest of the queue and would be wasteful on each frame.
    if (in.start > 1 << 20) {
        in.values.erase(in.values.begin(), in.values.begin() + ptrdiff_t(in.start));
        in.start = 0;
    }
    return out;
}

// Waits under the lock until the inputs can supply this frame, takes their samples, then writes
// and pushes with the lock released. A buffer whose size is no DV frame skips all of that and is
// pushed as it is.
GstFlowReturn videoChain(GstPad*, GstObject* parent, GstBuffer* buffer)
{
    auto* mux = KALVIO_DV_MUX(parent);
    MuxState& st = *mux->state;
    gsize size = gst_buffer_get_size(buffer);
    const int n = DVSequenceCount(size);
    TDVAudioBlock block;
    std::vector<int16_t> pairs[MAX_AUDIO];
    bool write = false;
    if (n > 0) {
        std::unique_lock lock(st.lock);
        const bool is525 = n == 10;
        // Depends on frameIndex, so the wait, the taking and block.samples agree only as long as
        // the index stays put between them.
        auto need = [&](const AudioInput& in) { return DVAudioSamplesInFrame(is525, in.rate, st.frameIndex); };
        auto ready = [&] {
            // A slot without a pad never holds a frame back, nor does an ended input. A pad still
            // without caps does, since its need cannot be known. When 1920 samples are needed,
            // 3840 values must be queued.
            for (const AudioInput& in : st.audio)
                if (in.pad && !in.eos && (in.rate == 0 || in.available() < size_t(need(in)) * 2)) return false;
            return true;
        };
        st.changed.wait(lock, [&] { return st.flushing || ready(); });
        // Tested before anything is taken, since the wait may have ended by a flush with too
        // little audio queued. The chain function owns the buffer and must release it.
        if (st.flushing) {
            gst_buffer_unref(buffer);
            return GST_FLOW_FLUSHING;
        }
        AudioInput* first = nullptr;
        for (int i = 0; i < MAX_AUDIO; ++i) {
            AudioInput& in = st.audio[i];
            if (!in.pad || in.rate == 0) continue;
            // Taken from both inputs even when only one will be written; otherwise the unused
            // queue would fill up and block its thread.
            pairs[i] = take(in, need(in));
            if (!first) first = &in;
        }
        const AudioInput &a0 = st.audio[0], &a1 = st.audio[1];
        // One count serves both pairs: with equal rates and the same frame index, need gives the
        // same number for each.
        if (a0.pad && a1.pad && a0.rate == 32000 && a1.rate == 32000) {
            block.sampleRate = 32000;
            block.twelveBit = true;
            block.samples = need(a0);
            write = true;
        } else if (first) {
            // For example, inputs at 48000 and 32000 give 16-bit stereo at 48000 from the first,
            // and the samples taken from the second are dropped.
            block.sampleRate = first->rate;
            block.samples = need(*first);
            // When only the second slot has a rate, its samages are moved to the front, because
            // block.pair[0] is read from pairs[0].
            if (first == &a1) std::swap(pairs[0], pairs[1]);
            write = true;
        }
        // Advanced only after the last use of need for this frame.
        ++st.frameIndex;
        // Queue space was freed, so an audio chain held back by the limit can go on.
        st.changed.notify_all();
    }
    if (write) {
        // Pointers are taken after the possible swap, into vectors that outlive the write. A null
        // second pair goes with 16-bit sound.
        block.pair[0] = pairs[0].data();
        block.pair[1] = block.twelveBit ? pairs[1].data() : nullptr;
        buffer = gst_buffer_make_writable(buffer); // the frame's record goes along
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) {
            WriteDVAudio(map.data, n, block);
            gst_buffer_unmap(buffer, &map);
        }
    }
    // Pushed without the lock: downstream may block for long, and audio must still be able to
    // queue up meanwhile.
    return gst_pad_push(mux->src, buffer);
}

gboolean videoEvent(GstPad* pad, GstObject* parent, GstEvent* event)
{
    auto* mux = KALVIO_DV_MUX(parent);
    MuxState& st = *mux->state;
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_CAPS: {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        // The parsed caps belong to the event, so they are copied before the event is released.
        // The added field is what the source pad's template requires.
        GstCaps* out = gst_caps_copy(caps);
        gst_caps_set_simple(out, "systemstream", G_TYPE_BOOLEAN, TRUE, nullptr);
        gst_event_unref(event);
        const gboolean ok = gst_pad_push_event(mux->src, gst_event_new_caps(out));
        gst_caps_unref(out);
        return ok;
    }
    case GST_EVENT_FLUSH_START: {
        // The lock lasts only to the end of the case block, so it is free again when the default
        // handler forwards the event.
        std::lock_guard lock(st.lock);
        st.flushing = true;
        st.changed.notify_all();
        break;
    }
    case GST_EVENT_FLUSH_STOP: {
        std::lock_guard lock(st.lock);
        st.flushing = false;
        st.videoDone = false;
        break;
    }
    case GST_EVENT_EOS: {
        std::lock_guard lock(st.lock);
        // Releases audio chains waiting for room that no further frame would make.
        st.videoDone = true;
        st.changed.notify_all();
        break;
    }
    default: break;
    }
    return gst_pad_event_default(pad, parent, event);
}

// Appends a buffer to its pad's queue, first waiting while the queue is full. The buffer is
// released on every path, since the samples are copied and go no further as a buffer.
GstFlowReturn audioChain(GstPad* pad, GstObject* parent, GstBuffer* buffer)
{
    auto* mux = KALVIO_DV_MUX(parent);
    MuxState& st = *mux->state;
    std::unique_lock lock(st.lock);
    const int i = audioIndex(mux, pad);
    if (i < 0) {
        gst_buffer_unref(buffer);
        return GST_FLOW_OK;
    }
    AudioInput& in = st.audio[i];
    // The limit at 48 kHz is 48000 * 2 * 4 = 384000 values. It is checked before appending and the
    // buffer is then taken whole, so the queue can exceed it by up to one buffer.
    st.changed.wait(lock, [&] {
        return in.flushing || st.flushing || st.videoDone || in.rate == 0
               || in.available() < size_t(in.rate) * 2 * AHEAD_SECONDS;
    });
    if (in.flushing || st.flushing) {
        gst_buffer_unref(buffer);
        return GST_FLOW_FLUSHING;
    }
    // Audio before its caps or after the end of the video is dropped with GST_FLOW_OK, which lets
    // upstream run on to its own end.
    if (!st.videoDone && in.rate != 0) {
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // Whole 16-bit values only; an odd last byte is left out.
            const size_t values = map.size / 2;
            const size_t at = in.values.size();
            in.values.resize(at + values);
            std::memcpy(in.values.data() + at, map.data, values * 2); // S16LE on a little-endian host
            gst_buffer_unmap(buffer, &map);
        }
        st.changed.notify_all();
    }
    gst_buffer_unref(buffer);
    return GST_FLOW_OK;
}

gboolean audioEvent(GstPad* pad, GstObject* parent, GstEvent* event)
{
    auto* mux = KALVIO_DV_MUX(parent);
    MuxState& st = *mux->state;
    {
        std::lock_guard lock(st.lock);
        const int i = audioIndex(mux, pad);
        if (i >= 0) {
            AudioInput& in = st.audio[i];
            switch (GST_EVENT_TYPE(event)) {
            case GST_EVENT_CAPS: {
                GstCaps* caps = nullptr;
                gst_event_parse_caps(event, &caps);
                gint rate = 0;
                gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
                // A change from 48000 to 44100 discards what is queued, since those samples would
                // be counted at the wrong rate. Repeated caps at the same rate keep the queue.
                if (in.rate != 0 && in.rate != uint32_t(rate)) in.reset(); // a new stream
                in.rate = uint32_t(rate);
                break;
            }
            // Values still queued are used up first; after that, take fills the frames with
            // silence.
            case GST_EVENT_EOS: in.eos = true; break;
            case GST_EVENT_FLUSH_START: in.flushing = true; break;
            case GST_EVENT_FLUSH_STOP:
                in.flushing = false;
                in.reset();
                break;
            default: break;
            }
            // Caps, an end of stream or a flush can each change the outcome of a wait, in the
            // video chain as well as in this pad's own.
            st.changed.notify_all();
        }
    }
    // The audio ends here: nothing of it goes downstream.
    if (GST_EVENT_IS_SERIALIZED(event) || GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_START) {
        // FLUSH_START needs its own test above because it is not a serialized event, while
        // FLUSH_STOP is. An audio flush thus stays inside this element.
        gst_event_unref(event);
        return TRUE;
    }
    return gst_pad_event_default(pad, parent, event);
}

gboolean audioQuery(GstPad* pad, GstObject* parent, GstQuery* query)
{
    // The audio goes no further: nothing downstream to ask about its buffers.
    if (GST_QUERY_TYPE(query) == GST_QUERY_ALLOCATION) return FALSE;
    return gst_pad_query_default(pad, parent, query);
}

gboolean srcEvent(GstPad*, GstObject* parent, GstEvent* event)
{
    // Seeks and the like go to the video's upstream, which drives the whole stream.
    return gst_pad_push_event(KALVIO_DV_MUX(parent)->video, event);
}

// Position, duration and seekability are answered by whatever feeds the video pad, in line with
// seeks being sent there.
gboolean srcQuery(GstPad* pad, GstObject* parent, GstQuery* query)
{
    switch (GST_QUERY_TYPE(query)) {
    case GST_QUERY_POSITION:
    case GST_QUERY_DURATION:
    case GST_QUERY_SEEKING: return gst_pad_peer_query(KALVIO_DV_MUX(parent)->video, query);
    default: return gst_pad_query_default(pad, parent, query);
    }
}

// Gives out the lowest free slot and names the pad after it, ignoring the name asked for. Returns
// null when both slots are taken.
GstPad* requestPad(GstElement* element, GstPadTemplate* templ, const gchar*, const GstCaps*)
{
    auto* mux = KALVIO_DV_MUX(element);
    int slot = -1;
    {
        std::lock_guard lock(mux->state->lock);
        for (int i = 0; i < MAX_AUDIO && slot < 0; ++i)
            if (!mux->state->audio[i].pad) slot = i;
        if (slot < 0) return nullptr;
    }
    gchar* name = g_strdup_printf("audio_%d", slot);
    GstPad* pad = gst_pad_new_from_template(templ, name);
    g_free(name);
    gst_pad_set_chain_function(pad, audioChain);
    gst_pad_set_event_function(pad, audioEvent);
    gst_pad_set_query_function(pad, audioQuery);
    {
        std::lock_guard lock(mux->state->lock);
        // The whole slot is replaced, so no rate, samples or flags of an earlier pad carry over.
        AudioInput& in = mux->state->audio[slot];
        in = AudioInput{};
        in.pad = pad;
    }
    // Activated before being added, so the pad can accept data as soon as it is linked.
    gst_pad_set_active(pad, TRUE);
    gst_element_add_pad(element, pad);
    return pad;
}

void releasePad(GstElement* element, GstPad* pad)
{
    auto* mux = KALVIO_DV_MUX(element);
    {
        // The slot is emptied before the pad is removed: a frame waiting on this input is let go,
        // an audio chain waiting on it sees a rate of 0 and drops its buffer, and later buffers
        // find no slot.
        std::lock_guard lock(mux->state->lock);
        const int i = audioIndex(mux, pad);
        if (i >= 0) mux->state->audio[i] = AudioInput{};
        mux->state->changed.notify_all();
    }
    gst_element_remove_pad(element, pad);
}

GstStateChangeReturn changeState(GstElement* element, GstStateChange transition)
{
    auto* mux = KALVIO_DV_MUX(element);
    MuxState& st = *mux->state;
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) {
        // Reset before the parent class activates the pads, so no chain runs on values of the
        // previous run.
        std::lock_guard lock(st.lock);
        st.frameIndex = 0;
        st.flushing = false;
        st.videoDone = false;
        for (AudioInput& in : st.audio) {
            in.reset();
            in.flushing = false;
        }
    } else if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) {
        // Deactivating a pad waits for its running chain to return, so a chain still asleep on the
        // condition would block the state change for good.
        std::lock_guard lock(st.lock);
        st.flushing = true; // wakes a chain that waits, before the pads deactivate
        st.changed.notify_all();
    }
    return GST_ELEMENT_CLASS(kalvio_dv_mux_parent_class)->change_state(element, transition);
}

void muxFinalize(GObject* object)
{
    delete KALVIO_DV_MUX(object)->state;
    G_OBJECT_CLASS(kalvio_dv_mux_parent_class)->finalize(object);
}

} // namespace

static void kalvio_dv_mux_class_init(KalvioDvMuxClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = muxFinalize;
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Brezac DV audio mux", "Codec/Muxer/Video",
                                          "Writes PCM audio into the audio blocks of DV frames", "Kalvio");
    gst_element_class_add_static_pad_template(element, &muxVideoTemplate);
    gst_element_class_add_static_pad_template(element, &muxAudioTemplate);
    gst_element_class_add_static_pad_template(element, &muxSrcTemplate);
    element->request_new_pad = requestPad;
    element->release_pad = releasePad;
    element->change_state = changeState;
}

static void kalvio_dv_mux_init(KalvioDvMux* self)
{
    // Made before the pads, whose functions use it without a null check.
    self->state = new MuxState;
    self->video = gst_pad_new_from_static_template(&muxVideoTemplate, "video");
    gst_pad_set_chain_function(self->video, videoChain);
    gst_pad_set_event_function(self->video, videoEvent);
    gst_element_add_pad(GST_ELEMENT(self), self->video);
    self->src = gst_pad_new_from_static_template(&muxSrcTemplate, "src");
    gst_pad_set_event_function(self->src, srcEvent);
    gst_pad_set_query_function(self->src, srcQuery);
    // Caps queries on this pad are answered with the caps already set on it, since the output
    // format follows the video input and is not open to negotiation.
    gst_pad_use_fixed_caps(self->src);
    gst_element_add_pad(GST_ELEMENT(self), self->src);
}
