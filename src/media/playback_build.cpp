// BuildDVView and BuildOtherView: the playback pipeline for one file. The AVI splitter shows
// its streams once the pipeline pauses; each one is linked as it appears (on a streaming
// thread), and the user-interface thread waits, bounded, until every splitter and decoder has
// shown its streams before it reads what was rendered.
#include <chrono>
#include <vector>

#include <gst/app/gstappsink.h>

#include <QFileInfo>
#include <QMetaObject>
#include <QObject>

#include "analysis/datecodedetector.h"
#include "analysis/rawdvprobe.h"
#include "media/filters/plugin.h"
#include "media/pipeline.h"
#include "media/playback_build.h"
#include "media/stillframes.h"
#include "media/viewchain.h"

namespace kalvio {

// The streaming threads' way into the module.
struct ViewCallbacks {
    static GstFlowReturn preroll(GstAppSink* sink, gpointer self)
    {
        GstSample* sample = gst_app_sink_pull_preroll(sink);
        if (sample) {
            static_cast<Tviewdm*>(self)->pictureArrived(sample);
            gst_sample_unref(sample);
        }
        return GST_FLOW_OK;
    }
    static GstFlowReturn sample(GstAppSink* sink, gpointer self)
    {
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (sample) {
            static_cast<Tviewdm*>(self)->pictureArrived(sample);
            gst_sample_unref(sample);
        }
        return GST_FLOW_OK;
    }
    static GstPadProbeReturn flushStop(GstPad*, GstPadProbeInfo* info, gpointer self)
    {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        auto* owner = static_cast<Tviewdm*>(self);
        if (event && GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) owner->flushed();
        if (event && GST_EVENT_TYPE(event) == GST_EVENT_EOS) owner->streamEnded();
        return GST_PAD_PROBE_OK;
    }
    // Frames before the one a seek asks for are not decoded nor shown.
    static GstPadProbeReturn early(GstPad*, GstPadProbeInfo* info, gpointer self)
    {
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        const int64_t min = static_cast<Tviewdm*>(self)->minPictureNs_;
        if (buffer && min >= 0 && GST_BUFFER_PTS_IS_VALID(buffer) && int64_t(GST_BUFFER_PTS(buffer)) < min)
            return GST_PAD_PROBE_DROP;
        return GST_PAD_PROBE_OK;
    }
    static GstBusSyncReply bus(GstBus*, GstMessage* message, gpointer data)
    {
        auto* b = static_cast<Tviewdm::Build*>(data);
        Tviewdm* owner = b->owner;
        const int generation = b->generation;
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR: {
            {
                std::lock_guard<std::mutex> g(owner->pictureLock_);
                owner->errorText_ = QStringLiteral("Erreur du pipeline: %1").arg(TPipeline::ErrorText(message));
            }
            owner->error_ = true;
            {
                std::lock_guard<std::mutex> g(b->lock);
                b->failed = true;
            }
            b->changed.notify_all();
            QMetaObject::invokeMethod(
                owner->context_.get(),
                [owner, generation] {
                    if (generation == owner->generation_) owner->wakeWaits();
                },
                Qt::QueuedConnection);
            break;
        }
        case GST_MESSAGE_EOS:
            owner->endOfStream_ = true;
            {
                std::lock_guard<std::mutex> g(b->lock);
                b->endOfStream = true;
            }
            b->changed.notify_all();
            QMetaObject::invokeMethod(
                owner->context_.get(),
                [owner, generation] {
                    if (generation == owner->generation_) owner->endOfStream();
                },
                Qt::QueuedConnection);
            break;
        default: break;
        }
        gst_message_unref(message);
        return GST_BUS_DROP;
    }
    static void noMorePads(GstElement*, gpointer data) { static_cast<Tviewdm::Build*>(data)->Done(); }
};

void Tviewdm::Build::Start()
{
    GstBus* bus = gst_element_get_bus(pipe->pipeline());
    gst_bus_set_sync_handler(bus, &ViewCallbacks::bus, this, nullptr);
    gst_object_unref(bus);
}

void Tviewdm::Build::WaitForStreams(int timeoutMs)
{
    std::unique_lock<std::mutex> g(lock);
    changed.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return busy <= 0 || failed; });
}

void Tviewdm::Build::WaitForPicture(int timeoutMs)
{
    std::unique_lock<std::mutex> g(lock);
    changed.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return pictures > 0 || failed || endOfStream; });
}

void Tviewdm::Build::Done()
{
    {
        std::lock_guard<std::mutex> g(lock);
        --busy;
    }
    changed.notify_all();
}

void Tviewdm::Build::Changed() { changed.notify_all(); }

namespace {

using Build = Tviewdm::Build;

// The name of a pad's caps, empty when it has none.
QByteArray capsName(GstPad* pad, bool* systemStream = nullptr)
{
    GstCaps* caps = TPipeline::PadCaps(pad);
    QByteArray name;
    if (caps && gst_caps_get_size(caps) > 0) {
        const GstStructure* st = gst_caps_get_structure(caps, 0);
        name = gst_structure_get_name(st);
        gboolean system = FALSE;
        if (systemStream) {
            gst_structure_get_boolean(st, "systemstream", &system);
            *systemStream = system;
        }
    }
    if (caps) gst_caps_unref(caps);
    return name;
}

// Whether some decoder of the system takes the pad's caps (raw data needs none).
bool canDecode(GstPad* pad)
{
    const QByteArray name = capsName(pad);
    if (name == "video/x-raw" || name == "audio/x-raw") return true;
    GstCaps* caps = TPipeline::PadCaps(pad);
    if (!caps) return false;
    GList* decoders = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_MARGINAL);
    GList* usable = gst_element_factory_list_filter(decoders, caps, GST_PAD_SINK, FALSE);
    const bool ok = usable != nullptr;
    gst_plugin_feature_list_free(usable);
    gst_plugin_feature_list_free(decoders);
    gst_caps_unref(caps);
    return ok;
}

// Elements made for one stream: all linked and brought to the pipeline's state, or all removed.
class Chain {
public:
    explicit Chain(TPipeline& pipe) : pipe_(pipe) {}
    GstElement* Add(const char* factory, const char* name = nullptr)
    {
        GstElement* e = pipe_.Add(factory, name);
        if (e)
            made_.push_back(e);
        else
            ok_ = false;
        return e;
    }
    // Links the elements added so far in order.
    bool LinkAll()
    {
        for (; ok_ && linked_ + 1 < made_.size(); ++linked_) ok_ = TPipeline::Link(made_[linked_], made_[linked_ + 1]);
        return ok_;
    }
    // An element already in the pipeline.
    GstElement* Adopt(GstElement* e)
    {
        if (e)
            made_.push_back(e);
        else
            ok_ = false;
        return e;
    }
    GstElement* Head() const { return made_.empty() ? nullptr : made_.front(); }
    // Links `pad` to the head and starts the elements; on any failure removes them.
    bool Attach(GstPad* pad)
    {
        if (ok_ && LinkAll() && Head()) {
            for (GstElement* e : made_) gst_element_sync_state_with_parent(e);
            if (TPipeline::LinkPad(pad, Head())) return true;
        }
        Discard();
        return false;
    }
    void Discard()
    {
        for (GstElement* e : made_) {
            gst_element_set_state(e, GST_STATE_NULL);
            gst_bin_remove(GST_BIN(pipe_.pipeline()), e);
        }
        made_.clear();
        linked_ = 0;
        ok_ = false;
    }

private:
    TPipeline& pipe_;
    std::vector<GstElement*> made_;
    size_t linked_ = 0; // made_[0 … linked_] are linked in a row
    bool ok_ = true;
};

// A stream that is not shown or heard: consumed.
void linkIgnored(Build* b, GstPad* pad)
{
    Chain c(*b->pipe);
    c.Add("queue");
    GstElement* sink = c.Add("fakesink");
    if (sink) g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    c.Attach(pad);
}

} // namespace

GstElement* Tviewdm::addAudioSink(TPipeline& pipe)
{
    GstElement* sink = pipe.Add(HasAudioDevice() ? "autoaudiosink" : "fakesink");
    if (sink && !HasAudioDevice()) g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

// [queue !] [kalviodvdetect ! kalviodvdecode ! kalviobgrconvert | videoconvert] ! BGR ! kalviooverlay ! appsink
bool Tviewdm::linkVideo(Build* b, GstPad* pad, bool dv, bool queued)
{
    Chain c(*b->pipe);
    if (queued) {
        // A few pictures of slack: after each seek the splitter reads only that far ahead.
        if (GstElement* queue = c.Add("queue"))
            g_object_set(queue, "max-size-buffers", 3u, "max-size-bytes", 0u, "max-size-time", guint64(0), nullptr);
    }
    if (dv) {
        GstElement* detector = c.Add(DETECTOR_FACTORY, "vScenedetect");
        if (detector) g_object_set(detector, "detector", detector_.get(), nullptr);
        if (!c.LinkAll()) return false;
        {
            std::lock_guard<std::mutex> g(b->lock);
            b->dvVideo = true;
        }
        GstElement* decoder = c.Add(DVDECODE_FACTORY);
        if (!decoder || !c.LinkAll()) {
            std::lock_guard<std::mutex> g(b->lock);
            b->decoderFailed = true;
            c.Discard();
            return false;
        }
    }
    SetUpViewConverter(c.Add(ViewConverterFactory(dv)));
    GstElement* format = c.Add("capsfilter");
    if (format) {
        GstCaps* caps = NewViewPictureCaps();
        g_object_set(format, "caps", caps, nullptr);
        gst_caps_unref(caps);
    }
    // ---- the overlay ----
    GstElement* overlay = c.Add(OVERLAY_FACTORY, "superposer");
    if (overlay) g_object_set(overlay, "superposer", superposer_.get(), nullptr);
    // ---- the view ----
    GstElement* sink = c.Add("appsink", "vw");
    if (sink) {
        g_object_set(sink, "sync", TRUE, "enable-last-sample", FALSE, "emit-signals", FALSE, nullptr);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_preroll = &ViewCallbacks::preroll;
        callbacks.new_sample = &ViewCallbacks::sample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
        GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
        gst_pad_add_probe(sinkPad,
                          GstPadProbeType(GST_PAD_PROBE_TYPE_EVENT_FLUSH | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                          &ViewCallbacks::flushStop, this, nullptr);
        gst_object_unref(sinkPad);
    }
    if (GstElement* head = c.Head()) {
        GstPad* headPad = gst_element_get_static_pad(head, "sink");
        gst_pad_add_probe(headPad, GST_PAD_PROBE_TYPE_BUFFER, &ViewCallbacks::early, this, nullptr);
        gst_object_unref(headPad);
    }
    const bool linked = c.Attach(pad);
    std::lock_guard<std::mutex> g(b->lock);
    b->videoLinked = linked;
    return linked;
}

// [queue !] audioconvert ! audioresample ! volume ! audio sink
bool Tviewdm::linkAudio(Build* b, GstPad* pad, bool queued)
{
    Chain c(*b->pipe);
    if (queued) c.Add("queue");
    c.Add("audioconvert");
    c.Add("audioresample");
    GstElement* volume = c.Add("volume", "volume");
    if (volume) g_object_set(volume, "volume", volume_ / 10000.0, "mute", gboolean(muted_), nullptr);
    c.Adopt(addAudioSink(*b->pipe));
    const bool linked = c.Attach(pad);
    std::lock_guard<std::mutex> g(b->lock);
    b->audioLinked = b->audioLinked || linked;
    return linked;
}

// True for the first caller only: that stream is the one shown (or heard).
static bool claimFirst(Tviewdm::Build* b, bool& taken)
{
    std::lock_guard<std::mutex> g(b->lock);
    const bool first = !taken;
    taken = true;
    return first;
}

// The first video stream to the view, the first audio stream to the speakers, the others
// ignored. `dv`: the streams of the DV splitter (video still to decode), else a decoder's.
void Tviewdm::linkFirstStreams(Build* b, GstPad* pad, bool dv)
{
    const QByteArray name = capsName(pad);
    if (name == (dv ? "video/x-dv" : "video/x-raw")) {
        if (claimFirst(b, b->videoTaken) && linkVideo(b, pad, dv, dv)) return;
    } else if (name == "audio/x-raw") {
        if (claimFirst(b, b->audioTaken) && linkAudio(b, pad, true)) return;
    }
    linkIgnored(b, pad);
}

// A stream of a decoder: raw video to the view, raw audio to the speakers (each once).
void Tviewdm::linkDecoded(Build* b, GstPad* pad) { linkFirstStreams(b, pad, false); }

// queue ! decodebin, whose streams go on through linkDecoded.
bool Tviewdm::linkAutoplugged(Build* b, GstPad* pad)
{
    Chain c(*b->pipe);
    c.Add("queue");
    GstElement* decode = c.Add("decodebin");
    if (!decode) {
        c.Discard();
        return false;
    }
    {
        std::lock_guard<std::mutex> g(b->lock);
        ++b->busy;
    }
    g_signal_connect(decode, "no-more-pads", G_CALLBACK(&ViewCallbacks::noMorePads), b);
    b->pipe->OnPad(decode, [this, b](GstPad* out) { linkDecoded(b, out); });
    if (c.Attach(pad)) return true;
    b->Done();
    return false;
}

// A stream of the DV splitter (type 1).
void Tviewdm::linkDVSplitterPad(Build* b, GstPad* pad) { linkFirstStreams(b, pad, true); }

// A stream of the AVI splitter.
void Tviewdm::linkSplitterPad(Build* b, GstPad* pad)
{
    {
        std::lock_guard<std::mutex> g(b->lock);
        b->anyStream = true;
    }
    b->Changed();
    bool systemStream = false;
    const QByteArray name = capsName(pad, &systemStream);
    const bool video = name.startsWith("video/") || name.startsWith("image/");
    const bool audio = name.startsWith("audio/");
    bool take = false;
    if (video) {
        std::lock_guard<std::mutex> g(b->lock);
        take = !b->videoTaken;
    } else if (audio) {
        std::lock_guard<std::mutex> g(b->lock);
        take = !b->audioTaken;
    }
    if (b->dv && video && take && name == "video/x-dv") {
        if (systemStream) {
            // Type 1: through the DV splitter, connected directly.
            Chain c(*b->pipe);
            GstElement* split = c.Add("dvdemux");
            if (split) {
                {
                    std::lock_guard<std::mutex> g(b->lock);
                    ++b->busy;
                }
                g_signal_connect(split, "no-more-pads", G_CALLBACK(&ViewCallbacks::noMorePads), b);
                b->pipe->OnPad(split, [this, b](GstPad* out) { linkDVSplitterPad(b, out); });
                if (c.Attach(pad)) return;
                b->Done();
            }
        } else {
            {
                std::lock_guard<std::mutex> g(b->lock);
                b->videoTaken = true;
            }
            if (linkVideo(b, pad, true, true)) return;
        }
    } else if (!b->dv && video && take && canDecode(pad)) {
        // Autoplugged; the decoder's raw video takes the picture chain.
        if (linkAutoplugged(b, pad)) return;
    } else if (audio && take && canDecode(pad)) {
        if (name == "audio/x-raw") {
            {
                std::lock_guard<std::mutex> g(b->lock);
                b->audioTaken = true;
            }
            if (linkAudio(b, pad, true)) return;
        } else if (linkAutoplugged(b, pad)) {
            return;
        }
    }
    linkIgnored(b, pad);
}

bool Tviewdm::startBuild(bool dv)
{
    ResetGraph();
    if (dv && stillFrames_) {
        // The frames' index is read while the pipeline is built.
        if (!still_) still_ = std::make_unique<TStillFrames>();
        still_->Index(source_.path);
    }
    build_ = std::make_unique<Build>();
    Build* b = build_.get();
    b->owner = this;
    b->pipe = pipe_.get();
    b->generation = generation_;
    b->dv = dv;
    b->Start();

    // Step 1: the source.
    buildStep_ = STEP_SOURCE;
    const QFileInfo info(source_.path);
    if (!info.isFile() || !info.isReadable()) return false;
    GstElement* source = pipe_->Add("filesrc", "source");
    if (!source || !TPipeline::SetLocation(source, info.absoluteFilePath())) return false;

    // Step 4: the AVI splitter; a raw DV file is split by the DV splitter, as a type 2 file.
    buildStep_ = STEP_SPLITTER;
    GstElement* split = IsRawDVFile(info.absoluteFilePath()) ? pipe_->Add("dvdemux", "dvsplitter")
                                                             : pipe_->Add("avidemux", "avisplitter");
    if (!split || !TPipeline::Link(source, split)) return false;
    g_signal_connect(split, "no-more-pads", G_CALLBACK(&ViewCallbacks::noMorePads), b);
    pipe_->OnPad(split, [this, b](GstPad* pad) { linkSplitterPad(b, pad); });
    if (!pipe_->Pause()) return false;
    b->WaitForStreams(BUILD_TIMEOUT_MS);

    std::lock_guard<std::mutex> g(b->lock);
    if (!b->anyStream) return false; // the headers could not be read
    if (dv) {
        // Step 5: a DV stream for the detector; step 2: its decoder.
        buildStep_ = STEP_DV_SPLITTER;
        if (!b->dvVideo) return false;
        buildStep_ = STEP_DECODER;
        if (b->decoderFailed) return false;
    }
    hasVideo_ = b->videoLinked;
    hasAudio_ = b->audioLinked;
    return true;
}

bool Tviewdm::buildDVView() { return startBuild(true); }

bool Tviewdm::buildOtherView() { return startBuild(false); }

// The first picture (bounded) and the duration, once the pipeline paused.
void Tviewdm::finishBuild()
{
    GstState state;
    gst_element_get_state(pipe_->pipeline(), &state, nullptr, GstClockTime(BUILD_TIMEOUT_MS) * GST_MSECOND);
    if (hasVideo_) build_->WaitForPicture(BUILD_TIMEOUT_MS);
    if (hasVideo_ && streamFps_ <= 0) {
        // No frame rate in the entry: the stream's own.
        if (GstElement* sink = pipe_->Element("vw")) {
            GstPad* pad = gst_element_get_static_pad(sink, "sink");
            if (GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr) {
                int n = 0, d = 0;
                if (gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "framerate", &n, &d) && n > 0 && d > 0)
                    streamFps_ = double(n) / d;
                gst_caps_unref(caps);
            }
            if (pad) gst_object_unref(pad);
        }
    }
    gint64 ns = -1;
    durationNs_ = gst_element_query_duration(pipe_->pipeline(), GST_FORMAT_TIME, &ns) && ns > 0 ? ns : 0;
}

} // namespace kalvio
