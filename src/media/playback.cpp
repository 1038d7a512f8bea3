// The playback module's control: loading, seeks that wait for their frame, play and pause, the
// range, the end of the stream, volume.
#include "media/playback.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include <gst/video/video.h>

#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include "analysis/displaysettings.h"
#include "analysis/datecodedetector.h"
#include "media/filters/framemeta.h"
#include "analysis/overlay.h"
#include "media/gstsetup.h"
#include "media/pipeline.h"
#include "media/playback_build.h"
#include "media/stillframes.h"
#include "text/timeunits.h"

namespace kalvio {

// One per running waitForFrame, living on its stack. The flag tells a wait that was given up from
// one merely woken to look again.
struct Tviewdm::Wait {
    QEventLoop loop;
    bool aborted = false;
};

Tviewdm::Tviewdm()
    : pipe_(std::make_unique<TPipeline>()),
      detector_(std::make_unique<Tdv_sceneDetect>()),
      superposer_(std::make_unique<Tdv_Superposer>()),
      context_(std::make_unique<QObject>())
{
    superposer_->SetFrameShownFlag(&overlayDrew_);
}

Tviewdm::~Tviewdm()
{
    endWaits();
    still_.reset();
    pipe_.reset(); // the streaming threads end here
    build_.reset();
    context_.reset(); // with the calls they queued
}

void Tviewdm::SetFrameCallback(TFrameCallback callback) { onFrame_ = std::move(callback); }

bool Tviewdm::HasAudioDevice()
{
    // The static initialiser makes the probe run once; a device plugged in later does not change
    // the answer.
    static bool present = [] {
        EnsureMediaFramework();
        GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr);
        if (!sink) return false;
        // This sink is in no bin, so its floating reference is taken over here and released below.
        gst_object_ref_sink(sink);
        // READY makes the sink open its device, which is the actual test; no data has to flow.
        bool ok = gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
        if (ok && GST_IS_BIN(sink)) {
            // Without a device the automatic sink falls back to a fake one.
            GstIterator* it = gst_bin_iterate_recurse(GST_BIN(sink));
            GValue item = G_VALUE_INIT;
            while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
                auto* child = GST_ELEMENT(g_value_get_object(&item));
                GstElementFactory* f = gst_element_get_factory(child);
                if (f && std::strcmp(GST_OBJECT_NAME(f), "fakesink") == 0) ok = false;
                g_value_reset(&item);
            }
            g_value_unset(&item);
            gst_iterator_free(it);
        }
        gst_element_set_state(sink, GST_STATE_NULL);
        gst_object_unref(sink);
        return ok;
    }();
    return present;
}

// ---- streaming threads ----------------------------------------------------------------------

void Tviewdm::flushed() { seekFlushed_ = seekRequested_.load(); }

// The end of the stream reached the view (paused or playing): a seek past the data has no frame
// to wait for.
void Tviewdm::streamEnded()
{
    // A seek that is requested but not yet flushed makes the counters differ, for instance 5
    // requested and 4 flushed; an end of stream seen then belongs to the older position and is
    // ignored.
    if (seekFlushed_ != seekRequested_) return;
    endOfStream_ = true;
    // The queued call may run after the graph was rebuilt. Comparing the generation keeps it from
    // waking waits on a newer pipeline.
    const int generation = generation_;
    QMetaObject::invokeMethod(
        context_.get(),
        [this, generation] {
            if (generation == generation_) wakeWaits();
        },
        Qt::QueuedConnection);
}

void Tviewdm::pictureArrived(GstSample* sample)
{
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    GstVideoInfo info;
    if (!buffer || !caps || !gst_video_info_from_caps(&info, caps)) return;
    // The picture is the buffer's memory, mapped (and the buffer held) as long as an image
    // shares it: nothing writes into a buffer once it reached the sink, and an image that is
    // written to copies it first.
    auto* frame = new GstVideoFrame;
    if (!gst_video_frame_map(frame, &info, buffer, GST_MAP_READ)) {
        delete frame;
        return;
    }
    const QImage picture(
        static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0)), GST_VIDEO_FRAME_WIDTH(frame),
        GST_VIDEO_FRAME_HEIGHT(frame), GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0), QImage::Format_BGR888,
        [](void* mapped) {
            auto* f = static_cast<GstVideoFrame*>(mapped);
            gst_video_frame_unmap(f);
            delete f;
        },
        frame);

    int64_t ns = -1;
    if (GST_BUFFER_PTS_IS_VALID(buffer)) {
        const GstSegment* segment = gst_sample_get_segment(sample);
        const guint64 t = segment ? gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer))
                                  : GST_BUFFER_PTS(buffer);
        ns = t == GST_CLOCK_TIME_NONE ? int64_t(GST_BUFFER_PTS(buffer)) : int64_t(t);
    }
    const double fps = streamFps_;
    const int64_t position = ns < 0 ? 0 : fps > 0 ? std::llround(double(ns) * fps / 1e9) : ns / 100;
    {
        std::lock_guard<std::mutex> g(pictureLock_);
        picture_ = picture;
        pictureNs_ = ns;
        const KalvioFrameMeta* meta = GetFrameMeta(buffer);
        hasRecord_ = meta != nullptr;
        record_ = meta ? meta->info : TDVFrameInfo();
    }
    if (onFrame_) onFrame_(picture, position);
    // Only a picture that came after the flush of the latest seek is that seek's frame.
    if (seekFlushed_ == seekRequested_) frameShown_ = true;
    if (Build* b = build_.get()) {
        {
            std::lock_guard<std::mutex> g(b->lock);
            ++b->pictures;
        }
        b->Changed();
    }
    const int generation = generation_;
    QMetaObject::invokeMethod(
        context_.get(),
        [this, generation] {
            if (generation == generation_) wakeWaits();
        },
        Qt::QueuedConnection);
}

// ---- loading ----------------------------------------------------------------------------------

void Tviewdm::report(int kind)
{
    if (observer_ && kind > 0) observer_->ShowStatus(kind);
}

bool Tviewdm::LoadFile(const TViewSource& source)
{
    endWaits();
    loaded_ = false;
    ResetGraph();
    source_ = source;
    displayShift_ = source.timeShift;
    SetDisplayTimeShift(source.timeShift);
    streamFps_ = source.framesPerSecond;
    const bool built = source.isDV ? buildDVView() : buildOtherView();
    fps_ = hasVideo_ ? source.framesPerSecond : 0;
    if (!built) {
        report(released_ ? int(STEP_RELEASED) : buildStep_);
        ResetGraph();
        return false;
    }
    finishBuild();
    if (hasVideo_ && source.framesPerSecond <= 0) fps_ = streamFps_;

    if (source.hasVideoDescription && hasVideo_) {
        if (observer_) observer_->ShowVideo();
        displayShift_ = source.timeShift;
    } else if (!source.hasVideoDescription) {
        if (!hasAudio_) {
            report(4);
            ResetGraph();
            return false;
        }
        report(3);
    } else if (hasAudio_) {
        report(6);
    } else {
        report(source.hasAudioDescription ? 7 : 8);
        ResetGraph();
        return false;
    }

    if (fps_ > 0) {
        int64_t frames = durationNs_ > 0 ? std::llround(double(durationNs_) * fps_ / 1e9) : source.frameCount;
        if (source.frameCount > 0 && (frames <= 0 || frames > source.frameCount)) frames = source.frameCount;
        lastPosition_ = std::max<int64_t>(frames - 1, 0);
    } else {
        lastPosition_ = durationNs_ / 100;
    }
    rangeStart_ = 0;
    rangeEnd_ = lastPosition_;
    loaded_ = true;
    released_ = false;
    playing_ = false;
    // A file cut short may announce a frame more than it holds: the range ends on the last
    // frame that shows.
    for (int tries = 0; fps_ > 0 && tries < 3 && lastPosition_ > 0; ++tries) {
        if (showAt(lastPosition_, false) || !endOfStream_ || !loaded_) break;
        rangeEnd_ = lastPosition_ = lastPosition_ - 1;
    }
    if (!loaded_) return false;
    showAt(rangeStart_, true);
    openStill();
    notify(false);
    return loaded_;
}

void Tviewdm::ResetGraph()
{
    endWaits();
    if (still_) still_->Close();
    pipelineBehind_ = pipelineSettled_ = false;
    ++generation_;
    pipe_->Reset();
    build_.reset();
    loaded_ = hasVideo_ = hasAudio_ = playing_ = false;
    frameShown_ = endOfStream_ = error_ = false;
    minPictureNs_ = -1;
    durationNs_ = 0;
    std::lock_guard<std::mutex> g(pictureLock_);
    picture_ = QImage();
    pictureNs_ = -1;
    hasRecord_ = false;
    errorText_.clear();
}

void Tviewdm::ReleaseFile()
{
    released_ = true;
    ResetGraph();
}

void Tviewdm::Close() { ResetGraph(); }

// ---- still frames ---------------------------------------------------------------------------

void Tviewdm::openStill()
{
    if (!still_ || !source_.isDV || !hasVideo_ || fps_ <= 0) return;
    GstElement* detect = pipe_->Element("vScenedetect");
    GstPad* pad = detect ? gst_element_get_static_pad(detect, "sink") : nullptr;
    GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (caps) {
        // The chain negotiates and sets itself up with its first frame: the one shown now, shown
        // again, when the index is read already, so that the user's first seek does not wait.
        if (still_->Open(caps, detector_.get(), superposer_.get(), [this](GstSample* s) { pictureArrived(s); }))
            still_->Show(Position());
        gst_caps_unref(caps);
    }
    if (pad) gst_object_unref(pad);
}

bool Tviewdm::StillFramesReady() const { return still_ && still_->Ready(); }

bool Tviewdm::showStill(int64_t position)
{
    if (!still_ || !pipelineSettled_ || fps_ <= 0 || !still_->Ready() || position > lastPosition_) return false;
    if (!still_->Show(position)) return false;
    pipelineBehind_ = true;
    return true;
}

// ---- positions --------------------------------------------------------------------------------

int64_t Tviewdm::clamp(int64_t position) const
{
    // std::clamp needs an upper bound no smaller than the lower one, which the inner maximum
    // guarantees.
    return std::clamp(position, rangeStart_, std::max(rangeStart_, rangeEnd_));
}

void Tviewdm::SetRange(int64_t start, int64_t end)
{
    // The end is settled first because the start is limited by it: with a last position of 99,
    // asking for 120 to 150 gives 99 to 99. The pipeline learns of the new end at the next seek.
    rangeEnd_ = std::clamp<int64_t>(end, 0, lastPosition_);
    rangeStart_ = std::clamp<int64_t>(start, 0, rangeEnd_);
}

int64_t Tviewdm::Position() const
{
    if (!loaded_) return 0;
    // While paused, the time of the picture on view is the exact answer; the pipeline's own
    // position may lie slightly before it after a seek.
    if (fps_ > 0 && !playing_) {
        std::lock_guard<std::mutex> g(pictureLock_);
        if (pictureNs_ >= 0) return std::llround(double(pictureNs_) * fps_ / 1e9);
    }
    gint64 ns = -1;
    if (!gst_element_query_position(pipe_->pipeline(), GST_FORMAT_TIME, &ns) || ns < 0) return rangeStart_;
    // The small addition keeps a product such as 9.9999999 from being floored to frame 9 instead
    // of 10.
    return fps_ > 0 ? int64_t(std::floor(double(ns) * fps_ / 1e9 + 1e-6)) : ns / 100;
}

bool Tviewdm::seekTo(int64_t position)
{
    // The seek lands a little before the frame, whose time stamp may be rounded either way;
    // the frames before it are then dropped ahead of the decoder, so exactly this one shows.
    // The stop lies inside the range's last frame.
    gint64 start, stop = -1;
    if (fps_ > 0) {
        // Frame 10 at 25 fps starts at 400 ms: the seek goes to 390 ms and pictures before 380 ms
        // are dropped. A range ending on frame 20 stops at 836 ms, inside its span of 800 to 840
        // ms.
        start = std::max<gint64>(0, gint64((double(position) - 0.25) * 1e9 / fps_));
        minPictureNs_ = position > 0 ? int64_t((double(position) - 0.5) * 1e9 / fps_) : -1;
        if (rangeEnd_ < lastPosition_) stop = gint64((double(rangeEnd_) + 0.9) * 1e9 / fps_);
    } else {
        start = gint64(position) * 100;
        minPictureNs_ = -1;
        if (rangeEnd_ < lastPosition_) stop = gint64(rangeEnd_) * 100;
    }
    frameShown_ = false;
    overlayDrew_ = false; // the overlay refreshes its still image with the frame it draws next
    endOfStream_ = false;
    error_ = false;
    // Until the flush of this seek is recorded in seekFlushed_, the counters differ and pictures
    // still in flight from before are not taken for the requested frame.
    ++seekRequested_;
    // A range that reaches the end again clears the stop an earlier, narrower range set (a stop
    // left as it was would end every seek past it).
    return gst_element_seek(pipe_->pipeline(), 1.0, GST_FORMAT_TIME,
                            GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET, start,
                            GST_SEEK_TYPE_SET, stop < 0 ? gint64(GST_CLOCK_TIME_NONE) : stop);
}

bool Tviewdm::showAt(int64_t position, bool moveSlider)
{
    if (!loaded_) return false;
    endWaits(); // a seek still waiting gives way to this one
    position = clamp(position);
    if (playing_) {
        pipe_->Pause();
        playing_ = false;
        notify(false);
    }
    if (showStill(position)) {
        if (moveSlider && observer_ && rangeEnd_ > 0)
            observer_->SetSlider(int(Position() * int64_t(observer_->SliderMaximum()) / rangeEnd_));
        return true;
    }
    const int generation = generation_;
    pipelineBehind_ = false;
    if (!seekTo(position)) return false;
    const bool shown = waitForFrame();
    // Prerolled on the frame sought, nothing streams until the pipeline plays again.
    pipelineSettled_ = shown;
    if (generation != generation_ || !loaded_) return false;
    if (moveSlider && observer_ && rangeEnd_ > 0)
        observer_->SetSlider(int(Position() * int64_t(observer_->SliderMaximum()) / rangeEnd_));
    return shown;
}

// Blocks the caller while still processing events. The streaming threads set their flag before
// queuing the wake-up, so either the check ahead of the loop sees the flag or the loop receives
// the call.
bool Tviewdm::waitForFrame()
{
    if (!hasVideo_) return false; // no frame to wait for
    auto finished = [this] { return frameShown_ || error_ || endOfStream_; };
    Wait wait;
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &wait.loop, [&] {
        timedOut = true;
        wait.loop.quit();
    });
    if (seekTimeoutMs_ > 0) guard.start(seekTimeoutMs_);
    waits_.push_back(&wait);
    while (!finished() && !wait.aborted && !timedOut) wait.loop.exec();
    waits_.erase(std::find(waits_.begin(), waits_.end(), &wait));
    // An aborted wait fails even when the flag is set, because the frame may belong to the newer
    // seek that replaced it.
    return frameShown_ && !wait.aborted;
}

void Tviewdm::wakeWaits()
{
    // Wakes every nested wait; each one tests its own condition again and goes back to sleep if it
    // is not met.
    for (Wait* w : waits_) w->loop.quit();
}

void Tviewdm::endWaits()
{
    // Waits are just marked here. Each removes itself from the list as its loop returns, so the
    // list does not change during this walk.
    for (Wait* w : waits_) {
        w->aborted = true;
        w->loop.quit();
    }
}

void Tviewdm::Interrupt() { endWaits(); }

bool Tviewdm::SeekFrame(int64_t position) { return showAt(position, true); }

bool Tviewdm::StepFrames(int64_t delta)
{
    if (!loaded_) return false;
    return showAt(Position() + delta, true);
}

bool Tviewdm::StepTime(int64_t deltaHns)
{
    if (!loaded_) return false;
    if (fps_ <= 0) return showAt(Position() + deltaHns, true);
    // Frame 10 at 25 fps is 4,000,000 units; half a second more makes 9,000,000, which is frame
    // 22.5 and is floored to 22.
    const double hns = std::round(double(Position()) * kUnitsPerSecondF / fps_) + double(deltaHns);
    return showAt(int64_t(std::floor(hns * fps_ / kUnitsPerSecondF + 1e-6)), true);
}

bool Tviewdm::Refresh()
{
    if (!loaded_ || playing_) return false;
    // Seeking to the position already shown sends the same frame through the overlay again.
    return showAt(Position(), false);
}

// ---- play, pause, end of the stream ---------------------------------------------------------

void Tviewdm::notify(bool playing)
{
    if (observer_) observer_->Notice(NOTICE_PLAYSTATE, playing ? 1 : 0);
}

void Tviewdm::Play()
{
    if (!loaded_) return;
    endWaits();
    if (pipelineBehind_) {
        // From the frame shown, with the range's stop.
        seekTo(Position());
        pipelineBehind_ = false;
    }
    // Frames already on their way when it pauses again could come after a still frame: the
    // next seek goes through the pipeline, whose flush drops them.
    pipelineSettled_ = false;
    pipe_->Play();
    playing_ = true;
    notify(true);
}

void Tviewdm::Pause()
{
    if (!loaded_ || !playing_) return;
    pipe_->Pause();
    playing_ = false;
    notify(false);
}

void Tviewdm::endOfStream()
{
    if (!loaded_) return;
    // Read before showAt, whose event loop could let the setting change halfway through.
    const bool again = overlayEditing_;
    pipe_->Pause();
    // Cleared before showAt, which would otherwise send a pause notice of its own, even when
    // playback is about to start again.
    playing_ = false;
    showAt(rangeStart_, true);
    if (again)
        Play();
    else
        notify(false);
}

// ---- sound ----------------------------------------------------------------------------------

void Tviewdm::applyVolume()
{
    // A graph without sound has no such element; the setting then stays in volume_ and muted_. The
    // scale is linear, so 5000 becomes 0.5.
    if (GstElement* volume = pipe_->Element("volume"))
        g_object_set(volume, "volume", volume_ / 10000.0, "mute", gboolean(muted_), nullptr);
}

void Tviewdm::SetVolume(int volume)
{
    volume_ = std::clamp(volume, 0, 10000);
    applyVolume();
}

void Tviewdm::SetMute(bool mute)
{
    muted_ = mute;
    applyVolume();
}

QImage Tviewdm::CurrentImage() const
{
    std::lock_guard<std::mutex> g(pictureLock_);
    return picture_;
}

bool Tviewdm::CurrentRecord(TDVFrameInfo& record) const
{
    std::lock_guard<std::mutex> g(pictureLock_);
    // The record is copied even when the result is false; it is then a default one, or left from
    // an earlier picture after a reset.
    record = record_;
    return hasRecord_;
}

QString Tviewdm::LastError() const
{
    std::lock_guard<std::mutex> g(pictureLock_);
    return errorText_;
}

} // namespace kalvio
