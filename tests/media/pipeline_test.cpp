// The datecode detector, the stamper and the patched source in real pipelines.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "analysis/datecodedetector.h"
#include "avi/riff.h"
#include "dvclip.h"
#include "analysis/mediastamper.h"
#include "media/filters/plugin.h"
#include "media/filters/framemeta.h"
#include "analysis/patchedfile.h"
#include "media/pipeline.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

// filesrc ! avidemux ! <element> ! fakesink, run to the end.
bool runThrough(const QString& path, const char* factory, const char* property, void* object,
                const char* source = "filesrc", std::function<void(GstElement*)> setup = {})
{
    // Builds the chain around the element under test and returns false if an element can't be
    // created, a link fails, playback won't start or the run ends in anything but end of stream.
    TPipeline p;
    GstElement* src = p.Add(source);
    GstElement* demux = p.Add("avidemux");
    GstElement* filter = p.Add(factory);
    GstElement* queue = p.Add("queue");
    GstElement* sink = p.Add("fakesink");
    if (!src || !demux || !filter || !queue || !sink) return false;
    // The hook runs before the location is set, so a caller can prepare a source other than
    // filesrc first.
    if (setup) setup(src);
    // The property carries a bare pointer, so the caller's object must stay alive until the run is
    // over.
    g_object_set(filter, property, object, nullptr);
    g_object_set(sink, "sync", FALSE, nullptr);
    TPipeline::SetLocation(src, path);
    // The demuxer isn't linked onward here: its output pads appear only once it has read the
    // file's headers, and the callback below joins them to the queue.
    if (!TPipeline::Link(src, demux) || !TPipeline::Link(queue, filter) || !TPipeline::Link(filter, sink)) return false;
    p.OnPad(demux, [queue](GstPad* pad) {
        GstPad* sinkPad = gst_element_get_static_pad(queue, "sink");
        // The queue has a single input, so the first pad that links takes it and later ones, such
        // as audio, stay unconnected. The static pad lookup returns a reference, which has to be
        // given back.
        if (!gst_pad_is_linked(sinkPad)) gst_pad_link(pad, sinkPad);
        gst_object_unref(sinkPad);
    });
    // With no clock the frames go through as fast as they can be processed, not at playback speed.
    p.UseNoClock();
    if (!p.Play()) return false;
    QString error;
    const bool ok = p.WaitForEnd(60000, &error) == TPipeline::Outcome::EndOfStream;
    p.Reset();
    return ok;
}

TEST(DetectorPipeline, ScenesFollowTheDateRules)
{
    QTemporaryDir dir;
    const QDateTime t0(QDate(2024, 5, 1), QTime(10, 0, 0));
    ClipSpec clipSpec;
    clipSpec.dvType = 1;
    clipSpec.frames = 350;
    clipSpec.start = t0;
    // Dates run on from each jump at 25 frames per second. Frame 49 is in second 1, so frame 50 at
    // second 5 is a 4 s step. Frame 99 is in second 6, so frame 100 at second 12 is a 6 s step.
    // Frame 149 is in second 13, so second 2 at frame 150 goes backwards.
    clipSpec.jumps = {
        {50, t0.addSecs(1 + 4)},  // a 4 s step: no cut
        {100, t0.addSecs(6 + 6)}, // a 6 s step: a cut
        {150, t0.addSecs(2)},     // backwards: a cut
    };
    // Both gaps cut where the date disappears, at 200 and 250. Only the longer one also cuts where
    // the date returns: 270 starts a scene, 210 doesn't.
    clipSpec.noDate = {{200, 210}, {250, 270}}; // 10 then 20 undated frames
    // The change of aspect at frame 300 makes a cut by itself, with the dates running on normally.
    clipSpec.aspect = {{300, true}};
    const QString path = dir.filePath("rules.avi");
    ASSERT_TRUE(WriteDVClip(path, clipSpec));

    Tdv_sceneDetect detector;
    std::vector<std::pair<uint32_t, uint32_t>> scenes;
    // The second number is the frame that starts the next scene, so it lies outside the scene
    // being reported. For the last scene it is the frame count, 350, since the frames run from 0
    // to 349.
    detector.OnScene = [&](const TDVFrameInfo& start, const TDVFrameInfo& current) {
        scenes.emplace_back(start.frameNumber, current.frameNumber);
    };
    int stops = 0;
    detector.OnStop = [&] { ++stops; };
    ASSERT_TRUE(runThrough(path, DETECTOR_FACTORY, "detector", &detector));
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0, 100}, {100, 150}, {150, 200}, {200, 250}, {250, 270}, {270, 300}, {300, 350},
    };
    EXPECT_EQ(scenes, expected);
    // Seven scenes but one stop: it is signalled once per run, not once per scene.
    EXPECT_EQ(stops, 1);

    // The same detector, run again, numbers from 0 again.
    scenes.clear();
    ASSERT_TRUE(runThrough(path, DETECTOR_FACTORY, "detector", &detector));
    EXPECT_EQ(scenes, expected);
}

TEST(DetectorPipeline, EachBufferCarriesItsFrameRecord)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.dvType = 1;
    clipSpec.frames = 30;
    // Starting at 10 s makes the first timecode 250 frames at 25 per second, so a timecode can't
    // be mistaken for a frame number.
    clipSpec.timecodeStart = {0, 0, 10, 0};
    const QString path = dir.filePath("meta.avi");
    ASSERT_TRUE(WriteDVClip(path, clipSpec));

    Tdv_sceneDetect detector;
    TPipeline p;
    GstElement* src = p.Add("filesrc");
    GstElement* demux = p.Add("avidemux");
    GstElement* filter = p.Add(DETECTOR_FACTORY);
    // By the time a frame leaves the queue the detector may be several frames further, so the sink
    // can get the right record only from the buffer itself.
    GstElement* queue = p.Add("queue"); // frames wait here while the detector goes on
    GstElement* sink = p.Add("fakesink");
    g_object_set(filter, "detector", &detector, nullptr);
    // Fakesink emits its handoff signal only when signal-handoffs is on.
    g_object_set(sink, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
    TPipeline::SetLocation(src, path);
    ASSERT_TRUE(TPipeline::Link(src, demux) && TPipeline::Link(filter, queue) && TPipeline::Link(queue, sink));
    p.OnPad(demux, [filter](GstPad* pad) { TPipeline::LinkPad(pad, filter); });
    struct Seen {
        std::vector<uint32_t> frames;
        std::vector<int> tcFrames;
    } seen;
    // The plus sign turns the lambda into a plain function pointer, as the C signal API needs.
    // Such a lambda can't capture, so the results travel through the user data pointer.
    g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer* b, GstPad*, gpointer data) {
                         auto* s = static_cast<Seen*>(data);
                         // A buffer without a record is skipped here and shows up later as a count
                         // below 30.
                         if (const KalvioFrameMeta* m = GetFrameMeta(b)) {
                             s->frames.push_back(m->info.frameNumber);
                             s->tcFrames.push_back(m->info.timecode.frames + 25 * m->info.timecode.seconds);
                         }
                     }),
                     &seen);
    ASSERT_TRUE(p.Play());
    ASSERT_EQ(p.WaitForEnd(60000), TPipeline::Outcome::EndOfStream);
    // The callback runs on a streaming thread, so the pipeline is taken down before the results
    // are read.
    p.Reset();
    ASSERT_EQ(seen.frames.size(), 30u);
    for (uint32_t i = 0; i < 30; ++i) {
        EXPECT_EQ(seen.frames[i], i);
        EXPECT_EQ(seen.tcFrames[i], int(250 + i));
    }
}

TEST(StamperPipeline, RecordsTheFrameNumbersOfTheSamples)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 12;
    const QString path = dir.filePath("stamp.avi");
    ASSERT_TRUE(WriteDVClip(path, clipSpec));
    TDV_MediaStamper stamper;
    ASSERT_TRUE(runThrough(path, STAMPER_FACTORY, "stamper", &stamper));
    // Each sample replaces the previous numbers, so after 12 frames the last one remains: start
    // 11, stop 12.
    EXPECT_EQ(stamper.MediaStart(), 11);
    EXPECT_EQ(stamper.MediaStop(), 12);

    // Driven directly, without a pipeline: the call with false leaves the numbers of the call with
    // true in place.
    TDV_MediaStamper logic;
    logic.Transform(true, 120, 121);
    logic.Transform(false, 5, 6);
    EXPECT_EQ(logic.MediaStart(), 120);
    EXPECT_EQ(logic.MediaStop(), 121);
}

TEST(PatchedSource, ReadsTheFileWithItsBytesReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bytes.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray data(100, 'a');
    f.write(data);
    f.close();
    TPatchedFile pf;
    ASSERT_TRUE(pf.Open(path));
    pf.AddPatch(8, {'W', 'X', 'Y', 'Z'});
    pf.AddPatch(98, {'1', '2', '3', '4'}); // runs past the end: only what exists is replaced
    // A patch at a negative offset changes nothing: the read from 0 still begins with "a".
    pf.AddPatch(-1, {'!'});
    const struct {
        uint64_t offset;
        size_t count;
        // Reads may start or end inside a patch: offset 10 begins at its third byte, giving "YZ"
        // and then file bytes. At 96 only four bytes are left, so a request for ten gives "aa12".
        // At or past the end the result is empty.
        const char* expected;
    } cases[] = {
        {0, 12, "aaaaaaaaWXYZ"}, {9, 2, "XY"}, {10, 5, "YZaaa"}, {96, 10, "aa12"}, {100, 4, ""}, {200, 4, ""},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> out(c.count, 0);
        const int64_t got = pf.Read(c.offset, out.data(), c.count);
        EXPECT_EQ(std::string(out.begin(), out.begin() + got), c.expected) << c.offset;
    }
    EXPECT_FALSE(TPatchedFile().Open(dir.filePath("absent")));
}

TEST(PipelineServices, DurationSeekAndErrors)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 50;
    const QString path = dir.filePath("seek.avi");
    ASSERT_TRUE(WriteDVClip(path, clipSpec));

    TPipeline p;
    GstElement* src = p.Add("filesrc");
    GstElement* demux = p.Add("avidemux");
    GstElement* sink = p.Add("fakesink");
    EXPECT_EQ(p.Add("filesrc", GST_ELEMENT_NAME(src)), nullptr); // a name is taken once
    EXPECT_EQ(p.Add("no-such-element"), nullptr);
    TPipeline::SetLocation(src, path);
    ASSERT_TRUE(TPipeline::Link(src, demux));
    p.OnPad(demux, [sink](GstPad* pad) {
        // The sink has one input, so it is kept for the video pad whichever pad appears first.
        if (std::string(GST_PAD_NAME(pad)) == "video_0") TPipeline::LinkPad(pad, sink);
    });
    // The duration is asked for after the preroll, once the demuxer has read the headers.
    ASSERT_TRUE(p.Preroll(5000));
    int64_t duration = 0;
    ASSERT_TRUE(p.Duration(duration));
    EXPECT_EQ(duration, 20000000); // 2 s in 100-ns units
    ASSERT_TRUE(p.SeekFrame(30, 25.0));
    // A seek completes asynchronously, so the position is read only after the pipeline has
    // prerolled again on the new frame.
    ASSERT_TRUE(p.Preroll(5000));
    int64_t position = -1;
    ASSERT_TRUE(p.Position(position));
    // Integer division accepts any position within the frame, from 12000000 up to 12399999.
    EXPECT_EQ(position * 25 / 10000000, 30); // inside frame 30

    // A missing file: the error comes from the bus, in French.
    TPipeline q;
    GstElement* missing = q.Add("filesrc");
    GstElement* fake = q.Add("fakesink");
    TPipeline::SetLocation(missing, dir.filePath("absent.avi"));
    ASSERT_TRUE(TPipeline::Link(missing, fake));
    // The result is ignored because starting may already fail on the missing file. What matters is
    // the error then read from the bus.
    q.Play();
    QString error;
    EXPECT_EQ(q.WaitForEnd(5000, &error), TPipeline::Outcome::Error);
    EXPECT_TRUE(error.startsWith("Erreur du pipeline")) << qPrintable(error);

    // A source that never delivers: the preroll gives up at its bound.
    TPipeline r;
    GstElement* app = r.Add("appsrc");
    GstElement* end = r.Add("fakesink");
    ASSERT_TRUE(TPipeline::Link(app, end));
    QElapsedTimer timer;
    timer.start();
    // Nothing is ever pushed into the appsrc, so no buffer can reach the sink. The limit checked
    // below is ten times the bound, to allow for a slow machine.
    EXPECT_FALSE(r.Preroll(300));
    EXPECT_LT(timer.elapsed(), 3000);
}

} // namespace
