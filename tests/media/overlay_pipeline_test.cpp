// The overlay element in a decoding pipeline: each picture gets the text of its own frame's
// record, whatever the decoder and the queues hold back.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include <QImage>
#include <QTemporaryDir>

#include <gst/video/video.h>

#include "analysis/displaysettings.h"
#include "analysis/datecodedetector.h"
#include "dvclip.h"
#include "media/filters/plugin.h"
#include "media/filters/framemeta.h"
#include "analysis/overlay.h"
#include "media/pipeline.h"
#include "splitterpad.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

// Filled by the sink's handoff during a run and read by the test after decode() returns. Both
// vectors grow together under the lock, so index n in each refers to the same buffer.
struct Received {
    std::mutex lock;
    std::vector<QImage> pictures;
    std::vector<int64_t> frameNumbers; // of the record on the buffer, -1 without one
};

// Runs on the pipeline's streaming thread, once for each buffer that reaches the sink. A buffer
// without usable caps or that cannot be mapped adds nothing to either vector, so it shows up later
// as a wrong picture count.
void onHandoff(GstElement*, GstBuffer* buffer, GstPad* pad, gpointer data)
{
    auto* received = static_cast<Received*>(data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    GstVideoInfo info;
    const bool known = caps && gst_video_info_from_caps(&info, caps);
    if (caps) gst_caps_unref(caps);
    if (!known) return;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) return;
    // The view only borrows the mapped plane, with its stride, hence the deep copy below before
    // the frame is unmapped.
    const QImage view(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), GST_VIDEO_FRAME_WIDTH(&frame),
                      GST_VIDEO_FRAME_HEIGHT(&frame), GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_BGR888);
    const KalvioFrameMeta* meta = GetFrameMeta(buffer);
    std::lock_guard guard(received->lock);
    received->pictures.push_back(view.copy());
    received->frameNumbers.push_back(meta ? int64_t(meta->info.frameNumber) : -1);
    gst_video_frame_unmap(&frame);
}

// filesrc ! avidemux ! queue ! kalviodvdetect ! avdec_dvvideo ! videoconvert ! BGR ! queue
// [! kalviooverlay] ! fakesink, run to the end.
bool decode(const QString& path, Tdv_Superposer* overlay, Received& received)
{
    // Declared before the pipeline so that it is destroyed after it: the detect element holds a
    // bare pointer to it.
    Tdv_sceneDetect detector;
    TPipeline p;
    GstElement* src = p.Add("filesrc");
    GstElement* demux = p.Add("avidemux");
    GstElement* queue = p.Add("queue");
    GstElement* detect = p.Add(DETECTOR_FACTORY);
    GstElement* decoder = p.Add("avdec_dvvideo");
    GstElement* convert = p.Add("videoconvert");
    GstElement* bgr = p.Add("capsfilter");
    // Lets decoded pictures wait while the detector runs ahead, so text taken from the detector's
    // latest frame instead of the buffer's own record could be wrong.
    GstElement* queue2 = p.Add("queue");
    GstElement* draw = overlay ? p.Add(OVERLAY_FACTORY) : nullptr;
    GstElement* sink = p.Add("fakesink");
    if (!src || !demux || !queue || !detect || !decoder || !convert || !bgr || !queue2 || !sink || (overlay && !draw))
        return false;
    g_object_set(detect, "detector", &detector, nullptr);
    // Fixes the layout that onHandoff wraps as Format_BGR888.
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGR");
    g_object_set(bgr, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // Handoff signals are off by default in fakesink, and without them nothing would be received.
    g_object_set(sink, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
    g_signal_connect(sink, "handoff", G_CALLBACK(onHandoff), &received);
    TPipeline::SetLocation(src, path);
    bool linked = TPipeline::Link(src, demux) && TPipeline::Link(queue, detect) && TPipeline::Link(detect, decoder)
                  && TPipeline::Link(decoder, convert) && TPipeline::Link(convert, bgr) && TPipeline::Link(bgr, queue2);
    if (overlay) {
        g_object_set(draw, "superposer", overlay, nullptr);
        linked = linked && TPipeline::Link(queue2, draw) && TPipeline::Link(draw, sink);
    } else {
        linked = linked && TPipeline::Link(queue2, sink);
    }
    if (!linked) return false;
    // avidemux creates its stream pads only after reading the file's headers, so this link cannot
    // be part of the chain above and has to be prepared before Play.
    LinkSplitterPad(p, demux, queue, detect);
    p.UseNoClock();
    if (!p.Play()) return false;
    QString error;
    const bool ok = p.WaitForEnd(60000, &error) == TPipeline::Outcome::EndOfStream;
    EXPECT_TRUE(ok) << error.toStdString();
    p.Reset();
    return ok;
}

// Builds the record from the clip description alone, independently of the detector. A frame
// without a date keeps the default date fields but still gets its timecode.
TDVFrameInfo expectedRecord(const ClipSpec& clip, uint32_t frame)
{
    TDVFrameInfo info;
    info.frameNumber = frame;
    const QDateTime date = ClipFrameDate(clip, frame);
    if (date.isValid()) {
        info.dateValid =
            TryEncodeDateTime(date.date().year(), date.date().month(), date.date().day(), date.time().hour(),
                              date.time().minute(), date.time().second(), 0, info.dateTime);
    }
    info.timecodeValid = 1;
    info.timecode = ClipFrameTimecode(clip, frame);
    return info;
}

} // namespace

TEST(OverlayPipeline, EachPictureShowsItsOwnFramesDate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dates.avi"));
    ClipSpec clip;
    clip.dvType = 2;
    clip.frames = 16;
    const QDateTime t0(QDate(2024, 7, 8), QTime(19, 55, 58));
    // A step of 61 s changes minutes and seconds together: frame 1 is 19:56:59, frame 2 is
    // 19:58:00, frame 15 is 20:11:13. A record taken from a neighbouring frame therefore gives
    // different text.
    for (uint32_t i = 1; i < clip.frames; ++i) clip.jumps.push_back({i, t0.addSecs(61 * i)}); // a new minute each frame
    clip.noDate = {{9, 10}}; // and one frame without a date
    QString error;
    ASSERT_TRUE(WriteDVClip(path, clip, &error)) << error.toStdString();

    SetDisplaySettings(TDisplaySettings{});
    SetDisplayLineTemplates(QStringLiteral("%D1 %T"), QStringLiteral("%D2"));

    Received plain, drawn;
    // The run without the overlay supplies the untouched pictures that the reference draws on, so
    // decoding and colour conversion cannot account for a difference.
    ASSERT_TRUE(decode(path, nullptr, plain));
    Tdv_Superposer overlay;
    ASSERT_TRUE(decode(path, &overlay, drawn));
    // Both counts must hold before the loop indexes the vectors by frame number.
    ASSERT_EQ(plain.pictures.size(), size_t(clip.frames));
    ASSERT_EQ(drawn.pictures.size(), size_t(clip.frames));
    EXPECT_EQ(overlay.FrameCount(), int64_t(clip.frames));

    // The same text drawn by hand, from the clip's own description of each frame.
    Tdv_Superposer reference;
    const QImage& first = plain.pictures[0];
    ASSERT_TRUE(reference.Start(first.width(), first.height(), 400000));
    for (uint32_t n = 0; n < clip.frames; ++n) {
        SCOPED_TRACE(n);
        // Checks the record's pairing with its picture separately from the drawing, so a failure
        // tells which of the two went wrong.
        EXPECT_EQ(drawn.frameNumbers[n], int64_t(n));
        const TDVFrameInfo record = expectedRecord(clip, n);
        // Confirms that the range {9, 10} leaves out frame 9 only, its end being exclusive.
        EXPECT_EQ(bool(record.dateValid), n != 9);
        QImage expected(first.size(), QImage::Format_BGR888);
        const QImage& in = plain.pictures[n];
        ASSERT_TRUE(reference.Transform(in.constBits(), int(in.bytesPerLine()), expected.bits(),
                                        int(expected.bytesPerLine()), &record));
        EXPECT_FALSE(expected == in); // there is text on every frame (the timecode at least)
        EXPECT_TRUE(drawn.pictures[n] == expected);
    }
    // The display settings outlive the overlays, so the templates set above would otherwise carry
    // over into later tests.
    SetDisplaySettings(TDisplaySettings{});
}
