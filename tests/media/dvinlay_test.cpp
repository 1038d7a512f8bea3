// The datecode burned into DV frames on several threads (kalviodvinlay) gives the very frames the
// one-frame-at-a-time chain gives: decoder → overlay → segment coder (kalviodvpatch), in the same
// order, on PAL and NTSC clips with date jumps, frames without a date and damaged blocks, with the
// text shown all along or only for a while after the start (a countdown the frames must reach in
// their order).
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include "analysis/datecodedetector.h"
#include "analysis/displaysettings.h"
#include "analysis/overlay.h"
#include "dvclip.h"
#include "media/filters/framemeta.h"
#include "media/filters/plugin.h"
#include "media/pipeline.h"
#include "splitterpad.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

struct TFrames {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> frames;
};

void onHandoff(GstElement*, GstBuffer* buffer, GstPad*, gpointer data)
{
    auto* out = static_cast<TFrames*>(data);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
    std::lock_guard guard(out->lock);
    out->frames.emplace_back(map.data, map.data + map.size);
    gst_buffer_unmap(buffer, &map);
}

GstPadProbeReturn attachSourceFrame(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    AddSourceFrameMeta(buffer);
    return GST_PAD_PROBE_OK;
}

// filesrc ! avidemux ! queue ! kalviodvdetect ! (kalviodvinlay | avdec_dvvideo ! kalviooverlay !
// kalviodvpatch) ! fakesink, run to the end; the frames that reach the sink. False when the
// pipeline could not be built or did not reach its end (`error` then has the error's text).
bool inlay(const QString& path, bool parallel, Tdv_Superposer& overlay, TFrames& out, QString* error = nullptr)
{
    Tdv_sceneDetect detector;
    TPipeline p;
    GstElement* src = p.Add("filesrc");
    GstElement* demux = p.Add("avidemux");
    GstElement* queue = p.Add("queue");
    GstElement* detect = p.Add(DETECTOR_FACTORY);
    std::vector<GstElement*> chain{detect};
    if (parallel) {
        chain.push_back(p.Add(DVINLAY_FACTORY));
        if (chain.back()) g_object_set(chain.back(), "superposer", &overlay, nullptr);
    } else {
        GstElement* decoder = p.Add("avdec_dvvideo");
        GstElement* draw = p.Add(OVERLAY_FACTORY);
        if (!decoder || !draw) return false;
        g_object_set(decoder, "max-threads", 1, nullptr);
        GstPad* in = gst_element_get_static_pad(decoder, "sink");
        gst_pad_add_probe(in, GST_PAD_PROBE_TYPE_BUFFER, attachSourceFrame, nullptr, nullptr);
        gst_object_unref(in);
        g_object_set(draw, "superposer", &overlay, nullptr);
        chain.insert(chain.end(), {decoder, draw, p.Add(DVPATCH_FACTORY)});
    }
    GstElement* sink = p.Add("fakesink");
    chain.push_back(sink);
    for (GstElement* e : chain)
        if (!e) return false;
    if (!src || !demux || !queue) return false;
    g_object_set(detect, "detector", &detector, nullptr);
    g_object_set(sink, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
    g_signal_connect(sink, "handoff", G_CALLBACK(onHandoff), &out);
    TPipeline::SetLocation(src, path);
    bool linked = TPipeline::Link(src, demux) && TPipeline::Link(queue, detect);
    for (size_t i = 0; i + 1 < chain.size(); ++i) linked = linked && TPipeline::Link(chain[i], chain[i + 1]);
    if (!linked) return false;
    LinkSplitterPad(p, demux, queue, detect);
    p.UseNoClock();
    if (!p.Play()) return false;
    QString text;
    const bool ok = p.WaitForEnd(60000, &text) == TPipeline::Outcome::EndOfStream;
    if (error)
        *error = text;
    else
        EXPECT_TRUE(ok) << text.toStdString();
    p.Reset();
    return ok;
}

struct TCase {
    const char* name;
    bool pal;
    int when; // Tdv_Superposer::TWhen
};

} // namespace

TEST(DVInlay, GivesTheFramesOfTheOneFrameAtATimeChain)
{
    const TCase cases[] = {
        {"PAL, text always", true, Tdv_Superposer::wAlways},
        {"PAL, text for a second", true, Tdv_Superposer::wOnce},
        {"NTSC, text always", false, Tdv_Superposer::wAlways},
        {"NTSC, text at each scene", false, Tdv_Superposer::wEachScene},
    };
    SetDisplaySettings(TDisplaySettings{});
    SetDisplayLineTemplates(QStringLiteral("%D1 %T"), QStringLiteral("%D2"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.avi"));
        ClipSpec clip;
        clip.pal = c.pal;
        clip.frames = 60;
        const QDateTime t0(QDate(2024, 7, 8), QTime(23, 59, 50));
        clip.jumps = {{20, t0.addSecs(3600)}, {41, t0.addDays(2)}};
        clip.noDate = {{30, 34}};
        clip.shots = {20, 41};
        // Worn tape: blocks with an error status, some in the rows of the text.
        for (uint32_t f : {5u, 6u, 33u, 50u})
            for (int s = 0; s < (c.pal ? 12 : 10); s += 3)
                clip.damage.push_back(ClipDamage{f, s, int(f % 7) * 15, 40, 0x0F});
        QString error;
        // Frames whose VAUX source pack gives no known video type, early on and later: the
        // decoder then keeps the system of the frames it decoded before.
        clip.unknownVideoType = {3, 4, 9, 44};
        ASSERT_TRUE(WriteDVClip(path, clip, &error)) << error.toStdString();

        TFrames expected, got, source;
        Tdv_Superposer reference, parallel, off;
        off.SetActive(false);
        for (Tdv_Superposer* overlay : {&reference, &parallel}) {
            overlay->SetWhen(c.when);
            overlay->SetDuration(0.5);
        }
        ASSERT_TRUE(inlay(path, false, reference, expected));
        ASSERT_TRUE(inlay(path, true, parallel, got));
        ASSERT_TRUE(inlay(path, true, off, source));
        ASSERT_EQ(expected.frames.size(), size_t(clip.frames));
        ASSERT_EQ(got.frames.size(), expected.frames.size());
        EXPECT_EQ(parallel.FrameCount(), reference.FrameCount());
        ASSERT_EQ(source.frames.size(), expected.frames.size());
        size_t drawn = 0;
        for (size_t i = 0; i < got.frames.size(); ++i) {
            EXPECT_TRUE(got.frames[i] == expected.frames[i]) << "frame " << i;
            drawn += expected.frames[i] != source.frames[i] ? 1 : 0;
        }
        // The text was drawn, and where the countdown runs out, not on every frame.
        EXPECT_GT(drawn, 0u);
        if (c.when != Tdv_Superposer::wAlways) EXPECT_LT(drawn, got.frames.size());
    }
    SetDisplaySettings(TDisplaySettings{});
}

// A 625/50 frame of the professional tape format (4:1:1, another shuffle) among ordinary ones:
// the segment coder cannot code its picture, so the stream stops with the cause instead of
// going on with a frame coded wrong or left out.
TEST(DVInlay, FrameTheSegmentCoderCannotCodeStopsTheStream)
{
    SetDisplaySettings(TDisplaySettings{});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.avi"));
    ClipSpec clip;
    clip.frames = 30;
    QString error;
    ASSERT_TRUE(WriteDVClip(path, clip, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The header block of frame 12: ID bytes 1F 07 00, then the 625/50 flag byte.
    const QByteArray header("\x1f\x07\x00\xbf", 4);
    qsizetype at = -1;
    for (int frame = 0; frame <= 12; ++frame) at = bytes.indexOf(header, at + 1);
    ASSERT_GT(at, 0);
    bytes[at + 4] = char((uint8_t(bytes[at + 4]) & ~0x07) | 0x01); // APT 1
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    Tdv_Superposer overlay;
    TFrames got;
    EXPECT_FALSE(inlay(path, true, overlay, got, &error));
    EXPECT_TRUE(error.endsWith(QStringLiteral("Impossible d'incruster le texte dans l'image DV")))
        << error.toStdString();
    EXPECT_LE(got.frames.size(), size_t(12));
}
