#include "media/conversion.h"

#include <cmath>

#include "analysis/datecodedetector.h"
#include "media/conversion_parts.h"
#include "analysis/dvheader.h"
#include "analysis/overlay.h"
#include "media/gstsetup.h"
#include "text/threadsanitizer.h"

namespace kalvio {

namespace {

constexpr int kPrerollTimeoutMs = 30000 * kThreadSanitizerSlowdown;

} // namespace

TCdm::TCdm()
{
    EnsureMediaFramework();
    // The own filters, in their order of creation.
    detector_ = std::make_unique<Tdv_sceneDetect>();
    overlay_ = std::make_unique<Tdv_Superposer>();
    header_ = std::make_unique<Tdv_DVheader>();
}

TCdm::~TCdm()
{
    graph_.Reset();
    build_.reset();
    detector_->OnScene = nullptr;
    detector_->OnStop = nullptr;
    detector_->SetTextCallback(nullptr);
}

void TCdm::ResetGraph()
{
    // The pipeline first: its streaming threads are gone before the build state they use.
    graph_.Reset();
    build_.reset();
    detector_->OnScene = nullptr;
    detector_->OnStop = nullptr;
    detector_->SetTextCallback(nullptr);
    header_->Reset();
    acmRate_[0] = acmRate_[1] = 0;
    info_.clear();
    error_.clear();
}

void TCdm::SetAcmRate(int wrapper, int rate)
{
    if (rate < 0) rate = 0;
    if (wrapper < 0) {
        acmRate_[0] = acmRate_[1] = rate;
    } else if (wrapper < 2) {
        acmRate_[wrapper] = rate;
    }
}

void TCdm::SetInfoText(const QString& text)
{
    info_ = text;
    if (build_ && build_->writer) g_object_set(build_->writer, "info", info_.toUtf8().constData(), nullptr);
}

TCdm::TBuild& TCdm::Begin(const QString& destination)
{
    ResetGraph();
    destination_ = destination;
    build_ = std::make_shared<TBuild>(*this);
    return *build_;
}

TPipeline* TCdm::Finish(TBuild& build, const TSetup& setup)
{
    if (setup) setup(*this);
    if (build.writer && !info_.isEmpty()) g_object_set(build.writer, "info", info_.toUtf8().constData(), nullptr);
    graph_.UseNoClock();
    GstElement* pipeline = graph_.pipeline();
    GstBus* bus = gst_element_get_bus(pipeline);
    bool ok = graph_.Pause();
    QString failure;
    // The text of an error on the bus, waiting for one at most `timeout`.
    const auto popError = [&](GstClockTime timeout) {
        GstMessage* m = gst_bus_timed_pop_filtered(bus, timeout, GST_MESSAGE_ERROR);
        if (!m) return;
        failure = TPipeline::ErrorText(m);
        gst_message_unref(m);
    };
    for (int waited = 0; ok; waited += 100) {
        GstState state = GST_STATE_VOID_PENDING;
        const GstStateChangeReturn r = gst_element_get_state(pipeline, &state, nullptr, 100 * GST_MSECOND);
        if (r == GST_STATE_CHANGE_SUCCESS && state == GST_STATE_PAUSED) break;
        {
            std::lock_guard guard(build.lock);
            if (!build.failure.isEmpty()) failure = build.failure;
        }
        popError(0);
        // The element that failed posts its error from its own thread, perhaps a moment after
        // the state change is known to have failed: wait a little for its reason.
        if (r == GST_STATE_CHANGE_FAILURE && failure.isEmpty()) popError(2 * GST_SECOND);
        if (r == GST_STATE_CHANGE_FAILURE || !failure.isEmpty() || waited >= kPrerollTimeoutMs) ok = false;
    }
    gst_object_unref(bus);
    if (ok && !build.videoLinked) {
        std::lock_guard guard(build.lock);
        failure = build.missing;
        ok = false;
    }
    if (!ok) {
        // A file without the stream the build needs makes the demuxer fail too: say why.
        if (!build.videoLinked && !build.missing.isEmpty()) failure = build.missing;
        const QString reason = failure;
        ResetGraph();
        error_ = reason.isEmpty() ? QStringLiteral("Le fichier ne peut pas être converti") : reason;
        return nullptr;
    }
    return &graph_;
}

bool TCdm::SetFrameRange(int64_t first, int64_t last, double fps)
{
    if (!build_ || fps <= 0 || !std::isfinite(fps) || first < 0 || last <= first) return false;
    // Exact frame times: 25 frames/s, or 30000/1001 for 29.97.
    const bool ntsc = std::fabs(fps * 1001.0 - 30000.0) < 1.0;
    auto at = [&](int64_t frame) {
        return ntsc ? gst_util_uint64_scale(guint64(frame), 1001 * GST_SECOND, 30000)
                    : GstClockTime(std::llround(double(frame) * double(GST_SECOND) / fps));
    };
    if (!gst_element_seek(graph_.pipeline(), 1.0, GST_FORMAT_TIME,
                          GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
                          gint64(at(first)), GST_SEEK_TYPE_SET, gint64(at(last))))
        return false;
    GstState state = GST_STATE_VOID_PENDING;
    return gst_element_get_state(graph_.pipeline(), &state, nullptr, GstClockTime(kPrerollTimeoutMs) * GST_MSECOND)
               == GST_STATE_CHANGE_SUCCESS
           && state == GST_STATE_PAUSED;
}

} // namespace kalvio
