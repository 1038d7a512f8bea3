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
#include "media/filters/overlay.h"
#include "media/gstsetup.h"
#include "media/pipeline.h"
#include "media/playback_build.h"
#include "text/timeunits.h"

namespace kalvio {

struct Tviewdm::Wait {
    QEventLoop loop;
    bool aborted = false;
};

Tviewdm::Tviewdm()
    : m_pipe(std::make_unique<TPipeline>()),
      m_detector(std::make_unique<Tdv_sceneDetect>()),
      m_superposer(std::make_unique<Tdv_Superposer>()),
      m_context(std::make_unique<QObject>())
{
    m_superposer->SetFrameShownFlag(&m_overlayDrew);
}

Tviewdm::~Tviewdm()
{
    endWaits();
    m_pipe.reset(); // the streaming threads end here
    m_build.reset();
    m_context.reset(); // with the calls they queued
}

void Tviewdm::SetFrameCallback(TFrameCallback callback) { m_onFrame = std::move(callback); }

bool Tviewdm::HasAudioDevice()
{
    static bool present = [] {
        EnsureMediaFramework();
        GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr);
        if (!sink) return false;
        gst_object_ref_sink(sink);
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

void Tviewdm::flushed() { m_seekFlushed = m_seekRequested.load(); }

// The end of the stream reached the view (paused or playing): a seek past the data has no frame
// to wait for.
void Tviewdm::streamEnded()
{
    if (m_seekFlushed != m_seekRequested) return;
    m_endOfStream = true;
    const int generation = m_generation;
    QMetaObject::invokeMethod(m_context.get(), [this, generation] {
        if (generation == m_generation) wakeWaits();
    }, Qt::QueuedConnection);
}

void Tviewdm::pictureArrived(GstSample* sample)
{
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    GstVideoInfo info;
    if (!buffer || !caps || !gst_video_info_from_caps(&info, caps)) return;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) return;
    const int w = GST_VIDEO_FRAME_WIDTH(&frame), h = GST_VIDEO_FRAME_HEIGHT(&frame);
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const auto* bits = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    QImage picture(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y) std::memcpy(picture.scanLine(y), bits + size_t(y) * size_t(stride), size_t(w) * 3);
    gst_video_frame_unmap(&frame);

    int64_t ns = -1;
    if (GST_BUFFER_PTS_IS_VALID(buffer)) {
        const GstSegment* segment = gst_sample_get_segment(sample);
        const guint64 t = segment ? gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer))
                                  : GST_BUFFER_PTS(buffer);
        ns = t == GST_CLOCK_TIME_NONE ? int64_t(GST_BUFFER_PTS(buffer)) : int64_t(t);
    }
    const double fps = m_streamFps;
    const int64_t position = ns < 0 ? 0 : fps > 0 ? std::llround(double(ns) * fps / 1e9) : ns / 100;
    {
        std::lock_guard<std::mutex> g(m_pictureLock);
        m_picture = picture;
        m_pictureNs = ns;
        const KalvioFrameMeta* meta = GetFrameMeta(buffer);
        m_hasRecord = meta != nullptr;
        m_record = meta ? meta->info : TDVFrameInfo();
    }
    if (m_onFrame) m_onFrame(picture, position);
    // Only a picture that came after the flush of the latest seek is that seek's frame.
    if (m_seekFlushed == m_seekRequested) m_frameShown = true;
    if (Build* b = m_build.get()) {
        {
            std::lock_guard<std::mutex> g(b->lock);
            ++b->pictures;
        }
        b->Changed();
    }
    const int generation = m_generation;
    QMetaObject::invokeMethod(m_context.get(), [this, generation] {
        if (generation == m_generation) wakeWaits();
    }, Qt::QueuedConnection);
}

// ---- loading ----------------------------------------------------------------------------------

void Tviewdm::report(int kind)
{
    if (m_observer && kind > 0) m_observer->ShowStatus(kind);
}

bool Tviewdm::LoadFile(const TViewSource& source)
{
    endWaits();
    m_loaded = false;
    ResetGraph();
    m_source = source;
    m_displayShift = source.timeShift;
    SetDisplayTimeShift(source.timeShift);
    m_streamFps = source.framesPerSecond;
    const bool built = source.isDV ? buildDVView() : buildOtherView();
    m_fps = m_hasVideo ? source.framesPerSecond : 0;
    if (!built) {
        report(m_released ? int(STEP_RELEASED) : m_buildStep);
        ResetGraph();
        return false;
    }
    finishBuild();
    if (m_hasVideo && source.framesPerSecond <= 0) m_fps = m_streamFps;

    if (source.hasVideoDescription && m_hasVideo) {
        if (m_observer) m_observer->ShowVideo();
        m_displayShift = source.timeShift;
    } else if (!source.hasVideoDescription) {
        if (!m_hasAudio) {
            report(4);
            ResetGraph();
            return false;
        }
        report(3);
    } else if (m_hasAudio) {
        report(6);
    } else {
        report(source.hasAudioDescription ? 7 : 8);
        ResetGraph();
        return false;
    }

    if (m_fps > 0) {
        int64_t frames = m_durationNs > 0 ? std::llround(double(m_durationNs) * m_fps / 1e9) : source.frameCount;
        if (source.frameCount > 0 && (frames <= 0 || frames > source.frameCount)) frames = source.frameCount;
        m_lastPosition = std::max<int64_t>(frames - 1, 0);
    } else {
        m_lastPosition = m_durationNs / 100;
    }
    m_rangeStart = 0;
    m_rangeEnd = m_lastPosition;
    m_loaded = true;
    m_released = false;
    m_playing = false;
    // A file cut short may announce a frame more than it holds: the range ends on the last
    // frame that shows.
    for (int tries = 0; m_fps > 0 && tries < 3 && m_lastPosition > 0; ++tries) {
        if (showAt(m_lastPosition, false) || !m_endOfStream || !m_loaded) break;
        m_rangeEnd = m_lastPosition = m_lastPosition - 1;
    }
    if (!m_loaded) return false;
    showAt(m_rangeStart, true);
    notify(false);
    return m_loaded;
}

void Tviewdm::ResetGraph()
{
    endWaits();
    ++m_generation;
    m_pipe->Reset();
    m_build.reset();
    m_loaded = m_hasVideo = m_hasAudio = m_playing = false;
    m_frameShown = m_endOfStream = m_error = false;
    m_minPictureNs = -1;
    m_durationNs = 0;
    std::lock_guard<std::mutex> g(m_pictureLock);
    m_picture = QImage();
    m_pictureNs = -1;
    m_hasRecord = false;
    m_errorText.clear();
}

void Tviewdm::ReleaseFile()
{
    m_released = true;
    ResetGraph();
}

void Tviewdm::Close() { ResetGraph(); }

// ---- positions --------------------------------------------------------------------------------

int64_t Tviewdm::clamp(int64_t position) const { return std::clamp(position, m_rangeStart, std::max(m_rangeStart, m_rangeEnd)); }

void Tviewdm::SetRange(int64_t start, int64_t end)
{
    m_rangeEnd = std::clamp<int64_t>(end, 0, m_lastPosition);
    m_rangeStart = std::clamp<int64_t>(start, 0, m_rangeEnd);
}

int64_t Tviewdm::Position() const
{
    if (!m_loaded) return 0;
    if (m_fps > 0 && !m_playing) {
        std::lock_guard<std::mutex> g(m_pictureLock);
        if (m_pictureNs >= 0) return std::llround(double(m_pictureNs) * m_fps / 1e9);
    }
    gint64 ns = -1;
    if (!gst_element_query_position(m_pipe->pipeline(), GST_FORMAT_TIME, &ns) || ns < 0) return m_rangeStart;
    return m_fps > 0 ? int64_t(std::floor(double(ns) * m_fps / 1e9 + 1e-6)) : ns / 100;
}

bool Tviewdm::seekTo(int64_t position)
{
    // The seek lands a little before the frame, whose time stamp may be rounded either way;
    // the frames before it are then dropped ahead of the decoder, so exactly this one shows.
    // The stop lies inside the range's last frame.
    gint64 start, stop = -1;
    if (m_fps > 0) {
        start = std::max<gint64>(0, gint64((double(position) - 0.25) * 1e9 / m_fps));
        m_minPictureNs = position > 0 ? int64_t((double(position) - 0.5) * 1e9 / m_fps) : -1;
        if (m_rangeEnd < m_lastPosition) stop = gint64((double(m_rangeEnd) + 0.9) * 1e9 / m_fps);
    } else {
        start = gint64(position) * 100;
        m_minPictureNs = -1;
        if (m_rangeEnd < m_lastPosition) stop = gint64(m_rangeEnd) * 100;
    }
    m_frameShown = false;
    m_overlayDrew = false; // the overlay refreshes its still image with the frame it draws next
    m_endOfStream = false;
    m_error = false;
    ++m_seekRequested;
    // A range that reaches the end again clears the stop an earlier, narrower range set (a stop
    // left as it was would end every seek past it).
    return gst_element_seek(m_pipe->pipeline(), 1.0, GST_FORMAT_TIME,
                            GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET, start,
                            GST_SEEK_TYPE_SET, stop < 0 ? gint64(GST_CLOCK_TIME_NONE) : stop);
}

bool Tviewdm::showAt(int64_t position, bool moveSlider)
{
    if (!m_loaded) return false;
    endWaits(); // a seek still waiting gives way to this one
    position = clamp(position);
    if (m_playing) {
        m_pipe->Pause();
        m_playing = false;
        notify(false);
    }
    const int generation = m_generation;
    if (!seekTo(position)) return false;
    const bool shown = waitForFrame();
    if (generation != m_generation || !m_loaded) return false;
    if (moveSlider && m_observer && m_rangeEnd > 0)
        m_observer->SetSlider(int(Position() * int64_t(m_observer->SliderMaximum()) / m_rangeEnd));
    return shown;
}

bool Tviewdm::waitForFrame()
{
    if (!m_hasVideo) return false; // no frame to wait for
    auto finished = [this] { return m_frameShown || m_error || m_endOfStream; };
    Wait wait;
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &wait.loop, [&] {
        timedOut = true;
        wait.loop.quit();
    });
    if (m_seekTimeoutMs > 0) guard.start(m_seekTimeoutMs);
    m_waits.push_back(&wait);
    while (!finished() && !wait.aborted && !timedOut) wait.loop.exec();
    m_waits.erase(std::find(m_waits.begin(), m_waits.end(), &wait));
    return m_frameShown && !wait.aborted;
}

void Tviewdm::wakeWaits()
{
    for (Wait* w : m_waits) w->loop.quit();
}

void Tviewdm::endWaits()
{
    for (Wait* w : m_waits) {
        w->aborted = true;
        w->loop.quit();
    }
}

void Tviewdm::Interrupt() { endWaits(); }

bool Tviewdm::SeekFrame(int64_t position) { return showAt(position, true); }

bool Tviewdm::StepFrames(int64_t delta)
{
    if (!m_loaded) return false;
    return showAt(Position() + delta, true);
}

bool Tviewdm::StepTime(int64_t deltaHns)
{
    if (!m_loaded) return false;
    if (m_fps <= 0) return showAt(Position() + deltaHns, true);
    const double hns = std::round(double(Position()) * kUnitsPerSecondF / m_fps) + double(deltaHns);
    return showAt(int64_t(std::floor(hns * m_fps / kUnitsPerSecondF + 1e-6)), true);
}

bool Tviewdm::Refresh()
{
    if (!m_loaded || m_playing) return false;
    return showAt(Position(), false);
}

// ---- play, pause, end of the stream ---------------------------------------------------------

void Tviewdm::notify(bool playing)
{
    if (m_observer) m_observer->Notice(NOTICE_PLAYSTATE, playing ? 1 : 0);
}

void Tviewdm::Play()
{
    if (!m_loaded) return;
    endWaits();
    m_pipe->Play();
    m_playing = true;
    notify(true);
}

void Tviewdm::Pause()
{
    if (!m_loaded || !m_playing) return;
    m_pipe->Pause();
    m_playing = false;
    notify(false);
}

void Tviewdm::endOfStream()
{
    if (!m_loaded) return;
    const bool again = m_overlayEditing;
    m_pipe->Pause();
    m_playing = false;
    showAt(m_rangeStart, true);
    if (again) Play();
    else notify(false);
}

// ---- sound ----------------------------------------------------------------------------------

void Tviewdm::applyVolume()
{
    if (GstElement* volume = m_pipe->Element("volume"))
        g_object_set(volume, "volume", m_volume / 10000.0, "mute", gboolean(m_muted), nullptr);
}

void Tviewdm::SetVolume(int volume)
{
    m_volume = std::clamp(volume, 0, 10000);
    applyVolume();
}

void Tviewdm::SetMute(bool mute)
{
    m_muted = mute;
    applyVolume();
}

QImage Tviewdm::CurrentImage() const
{
    std::lock_guard<std::mutex> g(m_pictureLock);
    return m_picture;
}

bool Tviewdm::CurrentRecord(TDVFrameInfo& record) const
{
    std::lock_guard<std::mutex> g(m_pictureLock);
    record = m_record;
    return m_hasRecord;
}

QString Tviewdm::LastError() const
{
    std::lock_guard<std::mutex> g(m_pictureLock);
    return m_errorText;
}

} // namespace kalvio
