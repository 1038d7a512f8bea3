/*
 * Builds and prerolls the pipeline that feeds a file's video to the content scene detector.
 * BuildContentScanGraph links the fixed elements in three separate runs and leaves two gaps:
 * splitter to queue, and stamper to converter. linkSplitterPad closes both during the preroll,
 * when the splitter shows its first video pad, because that pad's caps decide which decoder is
 * needed. Frames are thus stamped while still compressed, and decoded afterwards. The pad callback
 * has to be registered before the preroll starts.
 */
#include "media/contentscan.h"

#include <cstring>

#include "analysis/contentdetector.h"
#include "analysis/mediastamper.h"
#include "analysis/rawdvprobe.h"
#include "media/filters/plugin.h"
#include "media/pipeline.h"

namespace kalvio {

namespace {

// DV video on its own (not an interleaved system stream).
bool isDvVideo(GstPad* pad)
{
    GstCaps* caps = TPipeline::PadCaps(pad);
    if (!caps) return false;
    bool dv = false;
    if (gst_caps_get_size(caps) > 0) {
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        gboolean system = FALSE;
        // A missing "systemstream" field counts as video on its own; only an explicit true marks
        // the pad as interleaved.
        dv = gst_structure_has_name(s, "video/x-dv")
             && !(gst_structure_get_boolean(s, "systemstream", &system) && system);
    }
    gst_caps_unref(caps);
    return dv;
}

bool isVideoPad(GstPad* pad)
{
    gchar* name = gst_pad_get_name(pad);
    // avidemux's "video_%u", dvdemux's "video".
    const bool video = name && std::strncmp(name, "video", 5) == 0;
    g_free(name);
    return video;
}

// Links the splitter's first video pad into the queue and puts the decoder after the stamper.
void linkSplitterPad(TPipeline* pipeline, GstElement* queue, GstElement* stamper, GstElement* convert, GstPad* pad)
{
    if (!isVideoPad(pad)) return;
    GstPad* queueSink = gst_element_get_static_pad(queue, "sink");
    // The queue has one input, so a file with several video streams is scanned on the first one
    // shown.
    const bool taken = gst_pad_is_linked(queueSink);
    gst_object_unref(queueSink);
    if (taken) return;

    GstElement* decoder = nullptr;
    if (isDvVideo(pad)) {
        decoder = pipeline->Add(DVDECODE_FACTORY);
        if (!decoder || !TPipeline::Link(stamper, decoder) || !TPipeline::Link(decoder, convert)) return;
    } else {
        decoder = pipeline->Add("decodebin");
        if (!decoder || !TPipeline::Link(stamper, decoder)) return;
        // decodebin shows its outputs only once it has recognised the data. Interleaved DV gives a
        // sound pad here too, which the raw video test leaves unlinked.
        pipeline->OnPad(decoder, [convert](GstPad* out) {
            GstCaps* caps = TPipeline::PadCaps(out);
            const bool raw = caps && gst_caps_get_size(caps) > 0
                             && gst_structure_has_name(gst_caps_get_structure(caps, 0), "video/x-raw");
            if (caps) gst_caps_unref(caps);
            if (!raw) return;
            GstPad* sink = gst_element_get_static_pad(convert, "sink");
            if (!gst_pad_is_linked(sink)) gst_pad_link(out, sink);
            gst_object_unref(sink);
        });
    }
    // An element added while the pipeline is already changing state does not follow by itself. It
    // must catch up before the pad is linked, or the first buffers would reach a decoder that is
    // not running.
    gst_element_sync_state_with_parent(decoder);
    TPipeline::LinkPad(pad, queue);
}

} // namespace

TPipeline* BuildContentScanGraph(TPipeline& pipeline, const QString& source, TSceneDetectContenu* detector,
                                 TDV_MediaStamper* stamper)
{
    pipeline.Reset();
    GstElement* src = pipeline.Add("filesrc");
    // A raw DV file is split by the DV splitter: its frames come as a type 2 file's video.
    GstElement* splitter = pipeline.Add(IsRawDVFile(source) ? "dvdemux" : "avidemux");
    GstElement* queue = pipeline.Add("queue");
    GstElement* stamp = pipeline.Add(STAMPER_FACTORY, "MediaStamper");
    GstElement* convert = pipeline.Add("videoconvert");
    GstElement* bgr = pipeline.Add("capsfilter");
    GstElement* contenu = pipeline.Add(CONTENU_FACTORY, "scenedetectContenu");
    GstElement* sink = pipeline.Add("fakesink");
    if (!src || !splitter || !queue || !stamp || !convert || !bgr || !contenu || !sink) return nullptr;

    g_object_set(stamp, "stamper", stamper, nullptr);
    g_object_set(contenu, "detector", detector, nullptr);
    // The decoder's own planar formats pass through untouched; anything else becomes BGR.
    GstCaps* caps = gst_caps_from_string("video/x-raw,format={I420,Y42B,Y41B,BGR}");
    g_object_set(bgr, "caps", caps, nullptr);
    gst_caps_unref(caps);
    g_object_set(sink, "sync", FALSE, nullptr);
    TPipeline::SetLocation(src, source);

    if (!TPipeline::Link(src, splitter) || !TPipeline::Link(queue, stamp) || !TPipeline::Link(convert, bgr)
        || !TPipeline::Link(bgr, contenu) || !TPipeline::Link(contenu, sink))
        return nullptr;
    TPipeline* p = &pipeline;
    pipeline.OnPad(splitter,
                   [p, queue, stamp, convert](GstPad* pad) { linkSplitterPad(p, queue, stamp, convert, pad); });

    pipeline.UseNoClock();
    // Without a linked video pad no buffer reaches the sink, so the preroll cannot complete and
    // the scan is refused here.
    if (!pipeline.Preroll(CONTENT_SCAN_PREROLL_MS)) {
        pipeline.Reset();
        return nullptr;
    }
    return &pipeline;
}

} // namespace kalvio
