#include "media/fileprobe.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <QFile>
#include <QFileInfo>

#include "avi/aviinfo.h"
#include "avi/avipatch.h"
#include "avi/dvframereader.h"
#include "avi/riff.h"
#include "avi/streamformats.h"
#include "dv/dvframemeta.h"
#include "analysis/rawdvprobe.h"
#include "media/filters/plugin.h"
#include "media/filters/framemeta.h"
#include "media/pipeline.h"
#include "text/timeunits.h"

namespace kalvio {

namespace {

using riff::fourcc;
using riff::le16;
using riff::le32;
using riff::le64;

// One demultiplexed stream, as the pipeline showed it.
struct StreamPad {
    int streamIndex = -1;  // in the AVI's stream list
    GstPad* pad = nullptr; // the splitter's pad (referenced)
    bool toDetector = false;
    bool interleaved = false; // an iavs stream
    bool interleavedLinked = false;
    std::vector<GstPad*> dvPads; // the DV splitter's outputs (referenced)
};

// What the streaming threads report while the pipeline prerolls.
struct ProbeState {
    std::mutex lock;
    const TAviParam* header = nullptr;
    TPipeline* pipeline = nullptr;
    GstElement* detector = nullptr;
    bool detectorUsed = false;
    bool firstFrameSeen = false;
    TDVFrameInfo firstFrame;
    std::vector<StreamPad> streams;
    int splittersBusy = 1; // splitters that have not yet shown all their pads
    bool failed = false;   // an error came on the bus
    std::condition_variable changed;

    static void noMorePads(GstElement*, gpointer self)
    {
        auto* state = static_cast<ProbeState*>(self);
        std::lock_guard<std::mutex> g(state->lock);
        --state->splittersBusy;
        state->changed.notify_all();
    }
    static GstBusSyncReply busMessage(GstBus*, GstMessage* message, gpointer self)
    {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            auto* state = static_cast<ProbeState*>(self);
            std::lock_guard<std::mutex> g(state->lock);
            state->failed = true;
            state->changed.notify_all();
        }
        return GST_BUS_PASS;
    }
    // Until every splitter showed its pads, an error, or the deadline.
    void waitForPads(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock<std::mutex> g(lock);
        changed.wait_until(g, deadline, [this] { return splittersBusy <= 0 || failed; });
    }

    ~ProbeState()
    {
        for (auto& s : streams) {
            if (s.pad) gst_object_unref(s.pad);
            for (GstPad* p : s.dvPads) gst_object_unref(p);
        }
    }
};

// The n-th stream of the header whose type is among `types`.
int nthStream(const TAviParam& header, int n, std::initializer_list<uint32_t> types)
{
    for (size_t i = 0; i < header.streams().size(); ++i)
        for (uint32_t t : types)
            if (header.streams()[i].type() == t && n-- == 0) return int(i);
    return -1;
}

GstElement* addSyncedSink(TPipeline& p)
{
    GstElement* sink = p.Add("fakesink");
    if (sink) g_object_set(sink, "sync", FALSE, nullptr);
    return sink;
}

// queue ! [next…] chained, each element added and brought to the pipeline's state; returns the
// queue, or null.
GstElement* branch(TPipeline& p, std::initializer_list<GstElement*> chain)
{
    GstElement* queue = p.Add("queue");
    if (!queue) return nullptr;
    GstElement* prev = queue;
    for (GstElement* e : chain) {
        if (!e || !TPipeline::Link(prev, e)) return nullptr;
        prev = e;
    }
    return queue;
}

void syncAll(std::initializer_list<GstElement*> elements)
{
    for (GstElement* e : elements)
        if (e) gst_element_sync_state_with_parent(e);
}

GstPadProbeReturn firstFrameProbe(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    auto* state = static_cast<ProbeState*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    std::lock_guard<std::mutex> g(state->lock);
    if (!state->firstFrameSeen && buffer) {
        if (const KalvioFrameMeta* m = GetFrameMeta(buffer)) {
            state->firstFrame = m->info;
            state->firstFrameSeen = true;
        }
    }
    return GST_PAD_PROBE_OK;
}

void linkDvDemuxPad(ProbeState* state, size_t streamSlot, GstPad* pad)
{
    TPipeline& p = *state->pipeline;
    GstElement* sink = addSyncedSink(p);
    GstElement* queue = branch(p, {sink});
    if (!queue || !TPipeline::LinkPad(pad, queue)) return;
    syncAll({sink, queue});
    std::lock_guard<std::mutex> g(state->lock);
    state->streams[streamSlot].dvPads.push_back(GST_PAD(gst_object_ref(pad)));
}

// A pad of the AVI splitter: to the detector when it takes the caps, else to a null sink; an
// interleaved stream goes on through a DV splitter.
void linkSplitterPad(ProbeState* state, GstPad* pad)
{
    TPipeline& p = *state->pipeline;
    gchar* name = gst_pad_get_name(pad);
    int n = -1;
    int streamIndex = -1;
    if (std::sscanf(name, "video_%d", &n) == 1)
        streamIndex = nthStream(*state->header, n, {fourcc("vids"), fourcc("iavs")});
    else if (std::sscanf(name, "audio_%d", &n) == 1)
        streamIndex = nthStream(*state->header, n, {fourcc("auds")});
    g_free(name);

    StreamPad s;
    s.streamIndex = streamIndex;
    s.pad = GST_PAD(gst_object_ref(pad));
    s.interleaved = streamIndex >= 0 && state->header->streams()[size_t(streamIndex)].type() == fourcc("iavs");

    GstCaps* caps = TPipeline::PadCaps(pad);
    const GstStructure* st = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    const bool isDV = st && gst_structure_has_name(st, "video/x-dv");
    gboolean systemStream = FALSE;
    if (st) gst_structure_get_boolean(st, "systemstream", &systemStream);
    if (caps) gst_caps_unref(caps);

    size_t slot;
    bool useDetector;
    {
        std::lock_guard<std::mutex> g(state->lock);
        useDetector = isDV && !state->detectorUsed;
        if (useDetector) state->detectorUsed = true;
        slot = state->streams.size();
        s.toDetector = useDetector;
        state->streams.push_back(s);
    }

    GstElement* head = nullptr;
    std::vector<GstElement*> made;
    if (s.interleaved && isDV && systemStream) {
        GstElement* demux = p.Add("dvdemux");
        if (demux) {
            std::lock_guard<std::mutex> g(state->lock);
            ++state->splittersBusy;
            g_signal_connect(demux, "no-more-pads", G_CALLBACK(&ProbeState::noMorePads), state);
        }
        GstElement* queue = useDetector ? branch(p, {state->detector, demux}) : branch(p, {demux});
        if (demux) {
            p.OnPad(demux, [state, slot](GstPad* out) { linkDvDemuxPad(state, slot, out); });
            std::lock_guard<std::mutex> g(state->lock);
            state->streams[slot].interleavedLinked = queue != nullptr;
        }
        head = queue;
        made = {demux, queue};
    } else {
        GstElement* sink = addSyncedSink(p);
        head = useDetector ? branch(p, {state->detector, sink}) : branch(p, {sink});
        made = {sink, head};
    }
    if (useDetector) made.push_back(state->detector);
    for (GstElement* e : made)
        if (e) gst_element_sync_state_with_parent(e);
    if (!head || !TPipeline::LinkPad(pad, head)) {
        std::lock_guard<std::mutex> g(state->lock);
        state->streams[slot].toDetector = false;
    }
}

int64_t padDuration(GstPad* pad)
{
    gint64 ns = -1;
    if (pad && gst_pad_query_duration(pad, GST_FORMAT_TIME, &ns) && ns >= 0) return HnsFromNs(GstClockTime(ns));
    return -1;
}

int64_t headerDuration(const TAvistream& s)
{
    if (s.rate() == 0) return 0;
    return int64_t(std::llround(double(s.length()) * double(s.scale()) * kUnitsPerSecondF / double(s.rate())));
}

// The formats a DV splitter gives: dvsd video, 16-bit PCM at the frame's audio rate.
void formatFromDvPad(GstPad* pad, TProbeResults& r)
{
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) return;
    const GstStructure* st = gst_caps_get_structure(caps, 0);
    gint a = 0, b = 0;
    if (gst_structure_has_name(st, "video/x-dv") && !r.videoFound) {
        TVideoFormat v;
        gst_structure_get_int(st, "width", &v.width);
        gst_structure_get_int(st, "height", &v.height);
        if (gst_structure_get_fraction(st, "framerate", &a, &b) && a > 0)
            v.avgTimePerFrame = int64_t(std::llround(kUnitsPerSecondF * b / a));
        v.compression = fourcc("dvsd");
        v.bitCount = 24;
        r.video = v;
        r.videoFound = true;
    } else if (gst_structure_has_name(st, "audio/x-raw") && !r.audioFound) {
        TWaveFormat w;
        gint rate = 0, channels = 0;
        gst_structure_get_int(st, "rate", &rate);
        gst_structure_get_int(st, "channels", &channels);
        w.formatTag = 1;
        w.channels = uint16_t(channels);
        w.samplesPerSec = uint32_t(rate);
        w.bitsPerSample = 16;
        w.blockAlign = uint16_t(channels * 2);
        w.avgBytesPerSec = w.samplesPerSec * w.blockAlign;
        r.audio = w;
        r.audioFound = true;
    }
    gst_caps_unref(caps);
}

// A stream's index of indexes accounts for its length: every standard index it lists lies in
// the file, and their durations add up to the stream's length. True for a stream without one.
bool superIndexAccountsForLength(QFile& file, const TAvistream& s)
{
    if (!s.hasIndex() || s.indexType() != 0) return true;
    constexpr uint32_t kMostEntries = 4096; // a form a gigabyte: four terabytes
    const uint16_t longsPerEntry = le16(s.indexHeader.data());
    const uint32_t inUse = le32(s.indexHeader.data() + 4);
    if (longsPerEntry != 4 || inUse == 0 || inUse > kMostEntries || !file.seek(s.indexEntriesPosition)) return false;
    uint64_t duration = 0;
    for (uint32_t i = 0; i < inUse; ++i) {
        uint8_t e[16];
        if (file.read(reinterpret_cast<char*>(e), sizeof e) != qint64(sizeof e)) return false;
        const uint64_t offset = le64(e), size = le32(e + 8);
        if (offset > uint64_t(file.size()) || size > uint64_t(file.size()) - offset) return false;
        duration += le32(e + 12);
    }
    return duration == s.length();
}

// Whether the header alone gives the streams' lengths: the file is whole (every form walked to
// its end, nothing after), the video stream is indexed, every stream states its rate, scale and
// length, an OpenDML total agrees with the video stream's length, and the indexes of indexes
// with every stream's.
bool headerGivesTheLengths(const QString& path, const TAviParam& header)
{
    const int video = header.videoStreamIndex();
    if (!header.wholeFileWalked() || video < 0) return false;
    if (header.indexKind() != 0 && header.indexKind() != 1 && header.indexKind() != 2) return false;
    for (const TAvistream& s : header.streams())
        if (s.headerSize < s.header.size() || s.rate() == 0 || s.scale() == 0 || s.length() == 0) return false;
    if (header.hasExtendedHeader() && header.extendedHeader().totalFrames() != header.streams()[size_t(video)].length())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    for (const TAvistream& s : header.streams())
        if (!superIndexAccountsForLength(file, s)) return false;
    return true;
}

// A stream's duration as the AVI splitter gives it for a file whose header gives the lengths:
// nanoseconds rounded down, then 100-ns units rounded down.
int64_t splitterDuration(const TAvistream& s)
{
    if (s.rate() == 0) return 0;
    return HnsFromNs(gst_util_uint64_scale(s.length(), guint64(s.scale()) * GST_SECOND, s.rate()));
}

// The DV files of the two usual shapes — type 2 (a "dvsd" video stream and a 16-bit PCM sound
// stream) and type 1 (one interleaved "dvsd" stream) — whose header gives the lengths: what the
// pipeline finds there, read from the header and the first frame without one. The first frame
// goes through the probe's own detector, as the pipeline's first buffer does. False, `r` left
// as it was, for any other file: the pipeline probes it.
bool probeDVFromBytes(const QString& path, const TAviParam& header, Tdv_sceneDetect& detector, TProbeResults& r)
{
    const std::vector<TAvistream>& streams = header.streams();
    const auto isDvsd = [](uint32_t code) { return code == fourcc("dvsd") || code == fourcc("DVSD"); };
    const TAvistream* video = nullptr;
    const TAvistream* audio = nullptr;
    const TAvistream* interleaved = nullptr;
    for (const TAvistream& s : streams) {
        if (s.type() == fourcc("vids") && !video)
            video = &s;
        else if (s.type() == fourcc("auds") && !audio)
            audio = &s;
        else if (s.type() == fourcc("iavs") && !interleaved)
            interleaved = &s;
        else
            return false;
    }
    TProbeResults found;
    if (video && audio && !interleaved) {
        if (!isDvsd(video->handler()) || !VideoFormatOf(*video, found.video) || !isDvsd(found.video.compression))
            return false;
        if (!WaveFormatOf(*audio, found.audio) || found.audio.formatTag != 1 || found.audio.bitsPerSample != 16)
            return false;
        found.videoFound = found.audioFound = true;
        found.videoDuration = splitterDuration(*video);
        found.audioDuration = splitterDuration(*audio);
    } else if (interleaved && !video && !audio) {
        if (!isDvsd(interleaved->handler()) || interleaved->formatSize < 32) return false;
        std::memcpy(found.dvFormatBlock, interleaved->format.data(), 32);
        found.interleavedFound = true;
        found.videoDuration = found.audioDuration = splitterDuration(*interleaved);
    } else {
        return false;
    }

    TDVFrameReader reader;
    std::vector<uint8_t> frame;
    if (!reader.open(path) || !reader.readFrame(0, frame)) return false;
    const int sequences = DVSequenceCount(frame.size());
    if (sequences == 0) return false;
    if (interleaved) {
        // The DV splitter's streams: dvsd video of the frame's system, 16-bit stereo PCM at the
        // frame's sound rate. Other sound is left to it.
        const DVFrameMeta meta = DecodeFrameMeta(frame.data(), sequences);
        if (meta.hasAudio && (meta.audio.channels != 2 || meta.audio.sampleRate == 0)) return false;
        const bool is525 = sequences == 10;
        found.videoFound = true;
        found.video.width = 720;
        found.video.height = is525 ? 480 : 576;
        found.video.avgTimePerFrame = is525 ? DV_FRAME_DURATION_525 : DV_FRAME_DURATION_625;
        found.video.compression = fourcc("dvsd");
        found.video.bitCount = 24;
        if (meta.hasAudio) {
            found.audioFound = true;
            found.audio.formatTag = 1;
            found.audio.channels = 2;
            found.audio.samplesPerSec = meta.audio.sampleRate;
            found.audio.bitsPerSample = 16;
            found.audio.blockAlign = 4;
            found.audio.avgBytesPerSec = found.audio.samplesPerSec * 4;
        }
    }
    detector.start(0);
    detector.processSample(frame.data(), frame.size());
    const TDVFrameInfo first = detector.LastFrameInfo();
    detector.stop();
    found.firstDateValid = first.dateValid != 0;
    found.firstDateTime = first.dateValid ? first.dateTime : 0;
    found.firstTimecodeValid = first.timecodeValid != 0;
    found.firstTimecode = first.timecode;
    found.firstWide = first.wide != 0;
    found.dvFound = true;
    found.streamCount = int32_t(streams.size());
    r = found;
    return true;
}

} // namespace

TdmList::TdmList() : detector_(std::make_unique<Tdv_sceneDetect>()) {}

TdmList::~TdmList() = default;

bool TdmList::Probe(const QString& path, uint32_t handlerOverride)
{
    results_ = TProbeResults{};
    readFromBytes_ = false;
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) return false;
    // A raw DV stream is read from its bytes: there is no container to split.
    if (ProbeRawDV(path, results_)) return true;

    const TAviParam header(path);
    const bool lengthsKnown = headerGivesTheLengths(path, header);
    readFromBytes_ =
        !handlerOverride && readDVFromBytes_ && lengthsKnown && probeDVFromBytes(path, header, *detector_, results_);
    if (readFromBytes_) return true;
    TPipeline pipeline;
    ProbeState state;
    state.header = &header;
    state.pipeline = &pipeline;

    GstElement* source;
    if (handlerOverride) {
        source = pipeline.Add(PATCHSRC_FACTORY);
        const TAviFieldPositions at = LocateAviFields(path);
        if (source)
            g_object_set(source, "patch-offset", gint64(at.codecPosition), "patch-offset-2",
                         gint64(at.compressionPosition), "patch-fourcc", guint(handlerOverride), nullptr);
    } else {
        source = pipeline.Add("filesrc");
    }
    // A splitter that may pull from the file reads its whole index before the first frame,
    // some fifty bytes a frame kept until the probe ends. When the header gives the lengths, a
    // queue in front makes the splitter read the file in order from its start and take them
    // from the header, so the probe's memory does not grow with the file. A damaged or
    // unindexed file is still pulled: the splitter then finds out what the file really holds.
    GstElement* feed = lengthsKnown ? pipeline.Add("queue") : nullptr;
    GstElement* splitter = pipeline.Add("avidemux");
    state.detector = pipeline.Add(DETECTOR_FACTORY, "SceneDetect");
    if (!source || !splitter || !state.detector) return false;
    g_object_set(state.detector, "detector", detector_.get(), nullptr);
    TPipeline::SetLocation(source, path);
    if (feed ? !TPipeline::Link(source, feed) || !TPipeline::Link(feed, splitter) : !TPipeline::Link(source, splitter))
        return false;

    GstPad* detectorOut = gst_element_get_static_pad(state.detector, "src");
    gst_pad_add_probe(detectorOut, GST_PAD_PROBE_TYPE_BUFFER, firstFrameProbe, &state, nullptr);
    gst_object_unref(detectorOut);
    pipeline.OnPad(splitter, [&state](GstPad* pad) { linkSplitterPad(&state, pad); });

    g_signal_connect(splitter, "no-more-pads", G_CALLBACK(&ProbeState::noMorePads), &state);

    // Sinks only come with the streams, so the pipeline counts as paused before they exist:
    // wait for every splitter to show its pads (or for an error), then for the preroll, all
    // within the bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(PREROLL_TIMEOUT_MS);
    GstBus* bus = gst_element_get_bus(pipeline.pipeline());
    gst_bus_set_sync_handler(bus, &ProbeState::busMessage, &state, nullptr);
    pipeline.Pause();
    state.waitForPads(deadline);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() > 0)
        gst_element_get_state(pipeline.pipeline(), nullptr, nullptr, GstClockTime(left.count()) * GST_MSECOND);

    // Everything is read while prerolled (or after the bounded wait), then taken down.
    bool ok = true;
    {
        std::lock_guard<std::mutex> g(state.lock);
        results_.streamCount = int32_t(state.streams.size());
        if (state.firstFrameSeen) {
            const TDVFrameInfo& f = state.firstFrame;
            results_.firstDateValid = f.dateValid != 0;
            results_.firstDateTime = f.dateValid ? f.dateTime : 0;
            results_.firstTimecodeValid = f.timecodeValid != 0;
            results_.firstTimecode = f.timecode;
            results_.firstWide = f.wide != 0;
        }
        std::vector<StreamPad*> ordered;
        for (auto& s : state.streams) ordered.push_back(&s);
        std::sort(ordered.begin(), ordered.end(),
                  [](const StreamPad* a, const StreamPad* b) { return a->streamIndex < b->streamIndex; });
        for (StreamPad* s : ordered) {
            if (s->toDetector) results_.dvFound = true;
            if (s->streamIndex < 0) continue;
            const TAvistream& st = header.streams()[size_t(s->streamIndex)];
            int64_t duration = padDuration(s->pad);
            if (duration < 0) duration = headerDuration(st);
            if (st.type() == fourcc("vids") && !results_.videoFound && VideoFormatOf(st, results_.video)) {
                results_.videoFound = true;
                results_.videoDuration = duration;
            } else if (st.type() == fourcc("auds") && !results_.audioFound && WaveFormatOf(st, results_.audio)) {
                results_.audioFound = true;
                results_.audioDuration = duration;
            } else if (st.type() == fourcc("iavs") && !results_.interleavedFound) {
                if (st.formatSize >= 32) {
                    std::memcpy(results_.dvFormatBlock, st.format.data(), 32);
                    results_.interleavedFound = true;
                    results_.videoDuration = results_.audioDuration = duration;
                }
                if (!s->interleavedLinked) {
                    ok = false; // the DV splitter cannot take this stream
                    continue;
                }
                for (GstPad* dv : s->dvPads) formatFromDvPad(dv, results_);
            }
        }
    }
    pipeline.Reset(); // stops the detector, which resets it for the next file
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    return ok;
}

} // namespace kalvio
