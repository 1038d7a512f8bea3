// The DV audio muxer in pipelines: every video frame comes out with its record, its audio
// blocks holding the streams' samples (silence once a stream ends) and every other byte as it
// came in.
#include <gtest/gtest.h>

#include <mutex>

#include <QTemporaryDir>

#include "analysis/datecodedetector.h"
#include "dv/dvaudio.h"
#include "dvclip.h"
#include "media/filters/plugin.h"
#include "media/filters/framemeta.h"
#include "media/pipeline.h"
#include "testtools.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

using Frame = std::vector<uint8_t>;

// Filled on a streaming thread, hence the lock. The two vectors grow together, so index i is the
// same buffer in both.
struct Captured {
    std::mutex lock;
    std::vector<Frame> frames;
    std::vector<int64_t> frameNumbers; // of the record, -1 without one
};

// Copies the buffer's bytes, as the mapping ends with the call, along with the frame number of its
// record. A buffer that can't be mapped leaves no entry and so shows in the caller's count of
// frames.
void keep(GstBuffer* b, Captured* c)
{
    GstMapInfo map;
    if (!gst_buffer_map(b, &map, GST_MAP_READ)) return;
    const KalvioFrameMeta* meta = GetFrameMeta(b);
    std::lock_guard lock(c->lock);
    c->frames.emplace_back(map.data, map.data + map.size);
    c->frameNumbers.push_back(meta ? int64_t(meta->info.frameNumber) : -1);
    gst_buffer_unmap(b, &map);
}

// Keeps every buffer a fakesink or an identity sees (their handoff signals differ).
void capture(GstElement* element, Captured* into)
{
    // fakesink passes its pad between the buffer and the user pointer, identity does not; a
    // callback with the wrong signature would take the pad for a Captured.
    const bool sink = g_str_has_prefix(G_OBJECT_TYPE_NAME(element), "GstFakeSink");
    g_object_set(element, "signal-handoffs", TRUE, nullptr);
    if (sink)
        g_signal_connect(element, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer* b, GstPad*, gpointer user) {
                             keep(b, static_cast<Captured*>(user));
                         }),
                         into);
    else
        g_signal_connect(
            element, "handoff",
            G_CALLBACK(+[](GstElement*, GstBuffer* b, gpointer user) { keep(b, static_cast<Captured*>(user)); }), into);
}

// Returns the capsfilter, the element to link onwards. The stream lasts 1000 samples per channel
// for each buffer: 200 buffers at 48000 Hz are about 4.2 s, longer than the 40 frames of the test.
GstElement* toneSource(TPipeline& p, int rate, double freq, int buffers)
{
    GstElement* src = p.Add("audiotestsrc");
    GstElement* caps = p.Add("capsfilter");
    g_object_set(src, "num-buffers", buffers, "samplesperbuffer", 1000, "freq", freq, "volume", 0.9, nullptr);
    GstCaps* c = gst_caps_from_string(
        QString("audio/x-raw,format=S16LE,layout=interleaved,channels=2,rate=%1").arg(rate).toUtf8().constData());
    g_object_set(caps, "caps", c, nullptr);
    gst_caps_unref(c);
    TPipeline::Link(src, caps);
    return caps;
}

// The samples such a tone source produces, interleaved.
std::vector<int16_t> toneSamples(int rate, double freq, int buffers)
{
    // Runs the source alone, with the settings runMux uses, so the expected samples are not
    // derived from the muxer. A failed run returns an empty vector, which the test then reads as
    // silence and reports as a mismatch.
    Captured c;
    TPipeline p;
    GstElement* last = toneSource(p, rate, freq, buffers);
    GstElement* sink = p.Add("fakesink");
    capture(sink, &c);
    TPipeline::Link(last, sink);
    p.UseNoClock();
    std::vector<int16_t> out;
    if (!p.Play() || p.WaitForEnd(60000) != TPipeline::Outcome::EndOfStream) return out;
    p.Reset();
    for (const Frame& f : c.frames) {
        const size_t at = out.size();
        out.resize(at + f.size() / 2);
        std::memcpy(out.data() + at, f.data(), f.size());
    }
    return out;
}

struct Tone {
    int rate;
    double freq;
    int buffers; // of 1000 samples
};

// clip video → detector → identity (the input) → queue → mux; tones → queue → mux; mux → sink.
bool runMux(const QString& clip, const std::vector<Tone>& tones, Captured& in, Captured& out)
{
    Tdv_sceneDetect detector;
    TPipeline p;
    // Resets the pipeline on every return, the early ones included. It is declared after p and the
    // detector, so it runs before either is destroyed.
    struct ResetAtEnd {
        TPipeline& p;
        ~ResetAtEnd() { p.Reset(); }
    } resetAtEnd{p};
    GstElement* src = p.Add("filesrc");
    GstElement* demux = p.Add("avidemux");
    GstElement* detect = p.Add(DETECTOR_FACTORY);
    GstElement* before = p.Add("identity");
    GstElement* vq = p.Add("queue");
    GstElement* mux = p.Add(DVMUX_FACTORY);
    GstElement* sink = p.Add("fakesink");
    if (!src || !demux || !detect || !before || !vq || !mux || !sink) return false;
    g_object_set(detect, "detector", &detector, nullptr);
    g_object_set(sink, "sync", FALSE, nullptr);
    // The identity sees each frame after the detector and before the muxer: the reference the
    // output is compared with.
    capture(before, &in);
    capture(sink, &out);
    TPipeline::SetLocation(src, clip);
    if (!TPipeline::Link(src, demux) || !TPipeline::Link(detect, before) || !TPipeline::Link(before, vq)
        || !gst_element_link_pads(vq, "src", mux, "video") || !TPipeline::Link(mux, sink))
        return false;
    for (const Tone& t : tones) {
        GstElement* last = toneSource(p, t.rate, t.freq, t.buffers);
        GstElement* q = p.Add("queue");
        // Each link to audio_%u requests a new muxer pad, so the order of the tones is the order
        // of the streams.
        if (!TPipeline::Link(last, q) || !gst_element_link_pads(q, "src", mux, "audio_%u")) return false;
    }
    p.OnPad(demux, [detect](GstPad* pad) {
        GstCaps* caps = gst_pad_query_caps(pad, nullptr);
        // Only a pad with video caps goes to the detector; audio pads of the clip stay unlinked.
        const bool video = g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video/");
        gst_caps_unref(caps);
        GstPad* sinkPad = gst_element_get_static_pad(detect, "sink");
        if (video && !gst_pad_is_linked(sinkPad)) gst_pad_link(pad, sinkPad);
        gst_object_unref(sinkPad);
    });
    p.UseNoClock();
    if (!p.Play()) return false;
    QString error;
    const bool ok = p.WaitForEnd(120000, &error) == TPipeline::Outcome::EndOfStream;
    if (!ok) ADD_FAILURE() << error.toStdString();
    p.Reset();
    return ok;
}

bool inAudioBlockData(size_t offset)
{
    const int inSeq = int(offset % DV_SEQUENCE_SIZE);
    // Nine audio blocks in each sequence; their 3 identifying bytes are left out, so the test
    // still demands that those stay unchanged.
    for (int k = 0; k < 9; ++k)
        if (inSeq >= DVAudioBlockOffset(k) + 3 && inSeq < DVAudioBlockOffset(k) + DV_BLOCK_SIZE) return true;
    return false;
}

struct MuxCase {
    const char* name;
    bool pal;
    std::vector<Tone> tones;
    uint32_t rate;
    bool twelveBit;
};

} // namespace

TEST(DVMuxPipeline, FramesKeepEverythingButTheirAudio)
{
    // Twelve buffers are 12000 samples; at 1920 per PAL frame of 48 kHz that is 6.25 frames, so
    // the stream ends inside frame 6 and the rest must be silence. Two 32 kHz streams are both
    // carried as 12-bit pairs, while of two at 48 kHz only the first is expected.
    const std::vector<MuxCase> cases = {
        {"one 48 kHz stream, PAL", true, {{48000, 440, 200}}, 48000, false},
        {"one 44.1 kHz stream, NTSC", false, {{44100, 440, 200}}, 44100, false},
        {"a stream shorter than the video", true, {{48000, 300, 12}}, 48000, false},
        {"two 32 kHz streams: four channels", true, {{32000, 440, 200}, {32000, 1000, 200}}, 32000, true},
        {"two 48 kHz streams: the first pair", false, {{48000, 440, 200}, {48000, 1000, 200}}, 48000, false},
    };
    QTemporaryDir dir;
    for (const MuxCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClipSpec clipSpec;
        clipSpec.pal = c.pal;
        clipSpec.dvType = 1;
        clipSpec.frames = 40;
        clipSpec.pictureCycle = 4;
        const QString clip = dir.filePath(c.pal ? "pal.avi" : "ntsc.avi");
        // PAL cases share one clip and NTSC cases another, written by whichever comes first.
        if (!QFile::exists(clip)) ASSERT_TRUE(WriteDVClip(clip, clipSpec));
        Captured in, out;
        ASSERT_TRUE(runMux(clip, c.tones, in, out));
        ASSERT_EQ(out.frames.size(), clipSpec.frames);
        ASSERT_EQ(in.frames.size(), clipSpec.frames);

        std::vector<int16_t> want[2];
        for (size_t t = 0; t < c.tones.size(); ++t)
            want[t] = toneSamples(c.tones[t].rate, c.tones[t].freq, c.tones[t].buffers);
        const int n = c.pal ? 12 : 10;
        // Position in want, counted in interleaved values: two per sample, so a frame of 1920
        // samples moves it by 3840.
        size_t used = 0;
        for (uint32_t f = 0; f < clipSpec.frames; ++f) {
            const Frame& a = in.frames[f];
            const Frame& b = out.frames[f];
            ASSERT_EQ(a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i)
                if (!inAudioBlockData(i)) ASSERT_EQ(a[i], b[i]) << "frame " << f << " byte " << i;
            EXPECT_EQ(out.frameNumbers[f], int64_t(f));
            TDVAudioSamples s;
            ASSERT_TRUE(ReadDVAudio(b.data(), n, s));
            ASSERT_EQ(s.sampleRate, c.rate);
            ASSERT_EQ(s.twelveBit, c.twelveBit);
            // At 48 kHz an NTSC frame lasts 1601.6 samples, so counts vary from frame to frame and
            // depend on f.
            ASSERT_EQ(s.samples, DVAudioSamplesInFrame(!c.pal, c.rate, f));
            for (int p = 0; p < (c.twelveBit ? 2 : 1); ++p)
                for (size_t i = 0; i < s.pair[p].size(); ++i) {
                    int16_t v = used + i < want[p].size() ? want[p][used + i] : 0;
                    // The expectation takes the same losses as the stored audio: 12-bit samples go
                    // through an encode and decode, and -32768 becomes -32767 in 16 bits.
                    v = c.twelveBit ? DVAudioDecode12(DVAudioEncode12(v)) : std::max<int16_t>(v, -32767);
                    ASSERT_EQ(s.pair[p][i], v) << "frame " << f << " pair " << p << " value " << i;
                }
            used += size_t(s.samples) * 2;
        }
    }
}
