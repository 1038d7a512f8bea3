// The builds that encode the video again: NTSC and PAL conversions, the burned-in datecode and
// the recompression of any video to DV type 2.
#include "media/conversion.h"

#include "analysis/datecodedetector.h"
#include "avi/dvframereader.h"
#include "dv/dvcodes.h"
#include "dv/dvsegment.h"
#include "media/conversion_parts.h"
#include "analysis/dvheader.h"
#include "media/filters/plugin.h"
#include "analysis/overlay.h"

namespace kalvio {

namespace {

struct TEncode {
    bool overlay = false; // the overlay in the deinterlacer's place
    bool scale = false;   // to the target's size and frame rate
    bool ntsc = false;    // the target standard
    bool patch = false;   // overlay only: the frames coded again only where the text is drawn
};

// True when the source's first frame is DV whose segments can be coded again one by one (625/50
// 4:2:0 or 525/60 4:1:1).
bool PatchableSource(const QString& source)
{
    TDVFrameReader reader;
    DVFrameLocation loc;
    uint8_t header[DV_BLOCK_SIZE];
    TDVVideoSystem system;
    return reader.open(source) && reader.next(loc) && loc.size >= sizeof header
           && reader.read(loc, header, sizeof header) && DVPatchableFrame(header, loc.size, system);
}

GstElement* Queue(TCdm::TBuild& b)
{
    GstElement* q = b.Make("queue");
    if (q) g_object_set(q, "max-size-buffers", 8u, "max-size-bytes", 0u, "max-size-time", guint64(0), nullptr);
    return q;
}

GstElement* CapsFilter(TCdm::TBuild& b, const char* caps)
{
    GstElement* f = b.Make("capsfilter");
    if (!f) return nullptr;
    GstCaps* c = gst_caps_from_string(caps);
    g_object_set(f, "caps", c, nullptr);
    gst_caps_unref(c);
    return f;
}

const char* TargetCaps(bool ntsc)
{
    return ntsc ? "video/x-raw,width=720,height=480,framerate=30000/1001"
                : "video/x-raw,width=720,height=576,framerate=25/1";
}

// The system flag of the VAUX source packs after a change of standard: the packs carried over
// from the source frame would otherwise tell the source's system.
GstPadProbeReturn FixSystemFlags(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const int n = DVSequenceCount(gst_buffer_get_size(buffer));
    if (n == 0) return GST_PAD_PROBE_OK;
    buffer = gst_buffer_make_writable(buffer);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) return GST_PAD_PROBE_OK;
    const uint8_t system50 = n == 12 ? 0x20 : 0x00;
    for (int s = 0; s < n; ++s)
        for (int block = 3; block <= 5; ++block)
            for (int k = 0; k < 15; ++k) {
                uint8_t* pack = map.data + size_t(s) * DV_SEQUENCE_SIZE + DVVauxPackOffset(block, k);
                if (pack[0] == DV_PACK_VAUX_SOURCE) pack[3] = uint8_t((pack[3] & ~0x20) | system50);
            }
    gst_buffer_unmap(buffer, &map);
    return GST_PAD_PROBE_OK;
}

// DV video pad → detector → decoder → deinterlacer or overlay → [scale, rate] → encoder → DV
// header filter → `next`.
bool EncodeDV(TCdm::TBuild& b, TCdm& cdm, GstPad* pad, const TEncode& how, GstElement* next)
{
    GstElement* detect = b.Make(DETECTOR_FACTORY);
    if (detect) g_object_set(detect, "detector", &cdm.SceneDetector(), nullptr);
    GstElement* header = b.Make(DVHEADER_FACTORY, "dv_DVHeader");
    if (header) g_object_set(header, "dvheader", &cdm.DVHeader(), nullptr);
    if (how.patch) {
        // Decoded, drawn on, and the frame's segments under the text coded again, several frames
        // at once: the rest of the frame keeps the camcorder's bytes, and the cost is the
        // decoding.
        GstElement* inlay = b.Make(DVINLAY_FACTORY, "dv_Superposer");
        if (inlay) g_object_set(inlay, "superposer", &cdm.Superposer(), nullptr);
        std::vector<GstElement*> chain{Queue(b), detect, inlay, header, next};
        return b.Chain(chain) && TPipeline::LinkPad(pad, chain.front());
    }
    GstElement* decoder = b.Make(DVDECODE_FACTORY);
    GstElement* filter = nullptr;
    if (how.overlay) {
        filter = b.Make(OVERLAY_FACTORY, "dv_Superposer");
        if (filter) g_object_set(filter, "superposer", &cdm.Superposer(), nullptr);
    } else {
        filter = b.Make(DEINTER_FACTORY, "dv_Deinter");
    }
    std::vector<GstElement*> chain{Queue(b), detect, decoder, Queue(b)};
    if (how.overlay) {
        // The overlay draws into the decoder's own planar format, at little cost, in the encoder's
        // thread; the converter after it only works when the encoder wants another format (4:1:1
        // PAL in, 4:2:0 out), else passes the frames through.
        chain.insert(chain.end(), {filter, b.Make("videoconvert")});
    } else {
        chain.insert(chain.end(), {b.Make("videoconvert"), CapsFilter(b, "video/x-raw,format=BGR"), filter, Queue(b),
                                   b.Make("videoconvert")});
    }
    if (how.scale) {
        chain.push_back(b.Make("videoscale"));
        chain.push_back(b.Make("videorate"));
        chain.push_back(CapsFilter(b, TargetCaps(how.ntsc)));
    }
    // The encoder is the costliest step: its slices spread over every core (it runs one thread
    // unless told).
    GstElement* encoder = b.Make("avenc_dvvideo");
    if (encoder) gst_util_set_object_arg(G_OBJECT(encoder), "threads", "auto");
    chain.push_back(encoder);
    chain.push_back(header);
    chain.push_back(next);
    if (!b.Chain(chain)) return false;
    if (how.scale) {
        GstPad* out = gst_element_get_static_pad(header, "src");
        gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, FixSystemFlags, nullptr, nullptr);
        gst_object_unref(out);
    }
    return TPipeline::LinkPad(pad, chain.front());
}

// The DV muxer and its way into the writer (type 1); nullptr when it cannot be made.
GstElement* DVMuxToWriter(TCdm::TBuild& b)
{
    GstElement* dvmux = b.Make(DVMUX_FACTORY, "dvmuxer");
    GstElement* out = dvmux ? b.WriterInput(true) : nullptr;
    if (!out || !gst_element_link(dvmux, out)) return nullptr;
    return dvmux;
}

GstElement* DVMuxVideoInput(TCdm::TBuild& b, GstElement* dvmux)
{
    GstElement* queue = Queue(b);
    if (!queue) return nullptr;
    GstPad* video = gst_element_get_static_pad(dvmux, "video");
    GstPad* out = gst_element_get_static_pad(queue, "src");
    const bool ok = video && GST_PAD_LINK_SUCCESSFUL(gst_pad_link(out, video));
    if (video) gst_object_unref(video);
    gst_object_unref(out);
    if (!ok) return nullptr;
    gst_element_sync_state_with_parent(queue);
    return queue;
}

QString CannotBuild(const QString& source)
{
    return QStringLiteral("Impossible de construire le pipeline de conversion de %1").arg(source);
}

} // namespace

// Type 2 out: separate streams kept.
static TPipeline* BuildSeparate(TCdm& cdm, TCdm::TBuild& b, const QString& source, const TEncode& how)
{
    if (!b.Writer(cdm.Destination(), 2)) return nullptr;
    const bool built = b.Source(source, [&b, &cdm, how](GstPad* pad) {
        const TStreamKind kind = StreamKind(pad);
        if (kind == TStreamKind::DVVideo && !b.videoLinked) {
            GstElement* out = b.WriterInput(true);
            b.videoLinked = out && EncodeDV(b, cdm, pad, how, out);
            b.WatchEnd(pad);
        } else if (kind == TStreamKind::PcmAudio) {
            b.AudioToWriter(pad);
        }
    });
    if (!built) return nullptr;
    b.missing = QStringLiteral("Aucun flux vidéo DV dans %1").arg(source);
    return &cdm.Graph();
}

// Type 1 out: one interleaved stream, the sound muxed into the new frames.
static TPipeline* BuildInterleaved(TCdm& cdm, TCdm::TBuild& b, const QString& source, const TEncode& how)
{
    if (!b.Writer(cdm.Destination(), 1)) return nullptr;
    GstElement* dvmux = DVMuxToWriter(b);
    if (!dvmux) return nullptr;
    auto video = [&b, &cdm, how, dvmux](GstPad* pad) {
        GstElement* in = DVMuxVideoInput(b, dvmux);
        return in && EncodeDV(b, cdm, pad, how, in);
    };
    const bool built = b.Source(source, [&b, dvmux, video](GstPad* pad) {
        const TStreamKind kind = StreamKind(pad);
        if (kind == TStreamKind::DVVideo && !b.videoLinked) {
            b.videoLinked = video(pad);
            b.WatchEnd(pad);
        } else if (kind == TStreamKind::Interleaved && !b.videoLinked) {
            GstElement* dvsplitter = b.Make(DVSPLIT_FACTORY);
            if (!dvsplitter) return;
            TCdm::TBuild* build = &b;
            b.p.OnPad(dvsplitter, [build, dvmux, video](GstPad* part) {
                std::lock_guard guard(build->lock);
                const TStreamKind k = StreamKind(part);
                if (k == TStreamKind::DVVideo)
                    video(part);
                else if (k == TStreamKind::PcmAudio)
                    build->AudioToDVMux(part, dvmux);
            });
            gst_element_sync_state_with_parent(dvsplitter);
            b.videoLinked = TPipeline::LinkPad(pad, dvsplitter);
            b.WatchEnd(pad);
        } else if (kind == TStreamKind::PcmAudio) {
            b.AudioToDVMux(pad, dvmux);
        }
    });
    if (!built) return nullptr;
    b.missing = QStringLiteral("Aucun flux vidéo DV dans %1").arg(source);
    return &cdm.Graph();
}

TPipeline* TCdm::BuildStandardGraph(const QString& source, const QString& destination, int dvType, bool toNtsc,
                                    const TSetup& setup)
{
    TBuild& b = Begin(destination);
    const TEncode encode{false, true, toNtsc};
    const bool built =
        dvType == 2 ? BuildSeparate(*this, b, source, encode) : BuildInterleaved(*this, b, source, encode);
    if (!built) {
        ResetGraph();
        error_ = CannotBuild(source);
        return nullptr;
    }
    return Finish(b, setup);
}

TPipeline* TCdm::BuildInlayGraph(const QString& source, const QString& destination, int dvType, bool ntsc,
                                 const TSetup& setup)
{
    TBuild& b = Begin(destination);
    const TEncode encode{true, false, ntsc, PatchableSource(source)};
    const bool built =
        dvType == 2 ? BuildSeparate(*this, b, source, encode) : BuildInterleaved(*this, b, source, encode);
    if (!built) {
        ResetGraph();
        error_ = CannotBuild(source);
        return nullptr;
    }
    return Finish(b, setup);
}

TPipeline* TCdm::BuildRecompressGraph(const QString& source, const QString& destination,
                                      const TRecompressOptions& options, const TSetup& setup)
{
    TBuild& b = Begin(destination);
    SetAcmRate(-1, options.audioRate);
    Tdv_DVheader* header = header_.get();
    const TRecompressOptions opt = options;
    auto fail = [&] {
        ResetGraph();
        error_ = CannotBuild(source);
        return nullptr;
    };
    if (!b.Writer(destination, 2)) return fail();

    // Each stream goes through a decoder; the writer's input is taken at once, so that the file
    // is opened knowing every stream, and fed once the decoder shows its output.
    auto decode = [&b](GstPad* pad, std::function<void(GstPad*)> onRaw) {
        GstElement* queue = b.Make("queue");
        GstElement* decoder = b.Make("decodebin");
        if (!queue || !decoder) return false;
        g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", 5 * GST_SECOND, nullptr);
        TCdm::TBuild* build = &b;
        b.p.OnPad(decoder, [build, onRaw](GstPad* out) {
            std::lock_guard guard(build->lock);
            onRaw(out);
        });
        return b.Chain({queue, decoder}) && TPipeline::LinkPad(pad, queue);
    };
    const bool built = b.Source(source, [&b, header, opt, decode](GstPad* pad) {
        const TStreamKind kind = StreamKind(pad);
        if ((kind == TStreamKind::OtherVideo || kind == TStreamKind::DVVideo) && !b.videoLinked) {
            GstElement* in = b.WriterInput(true);
            if (!in) return;
            auto done = std::make_shared<std::atomic<bool>>(false);
            b.videoLinked = decode(pad, [&b, header, opt, in, done](GstPad* raw) {
                if (*done || StreamKind(raw) != TStreamKind::OtherVideo) return;
                char target[160];
                g_snprintf(target, sizeof target, "video/x-raw,width=720,height=%d,framerate=%s,pixel-aspect-ratio=%s",
                           opt.ntsc ? 480 : 576, opt.ntsc ? "30000/1001" : "25/1",
                           opt.ntsc ? (opt.wide ? "32/27" : "8/9") : (opt.wide ? "64/45" : "16/15"));
                GstElement* filter = b.Make(DVHEADER_FACTORY, "dv_DVHeader");
                if (filter) g_object_set(filter, "dvheader", header, nullptr);
                GstElement* scale = b.Make("videoscale");
                if (scale) g_object_set(scale, "add-borders", TRUE, nullptr);
                std::vector<GstElement*> chain{Queue(b),
                                               b.Make("videoconvert"),
                                               scale,
                                               b.Make("videorate"),
                                               CapsFilter(b, target),
                                               b.Make("videoconvert"),
                                               Queue(b),
                                               b.Make("avenc_dvvideo"),
                                               filter,
                                               in};
                *done = b.Chain(chain) && TPipeline::LinkPad(raw, chain.front());
            });
            b.WatchEnd(pad);
        } else if ((kind == TStreamKind::PcmAudio || kind == TStreamKind::OtherAudio) && b.audioLinked < 2) {
            const int wrapper = b.NextAcm();
            if (wrapper < 0) return;
            GstElement* in = b.WriterInput(false);
            if (!in) return;
            b.audioLinked += 1;
            auto done = std::make_shared<std::atomic<bool>>(false);
            decode(pad, [&b, in, wrapper, done](GstPad* raw) {
                if (*done || StreamKind(raw) != TStreamKind::PcmAudio) return;
                GstElement *first = nullptr, *last = nullptr;
                *done = b.Acm(wrapper, 2, first, last) && gst_element_link(last, in) && TPipeline::LinkPad(raw, first);
            });
        }
    });
    if (!built) return fail();
    b.missing = QStringLiteral("Aucun flux vidéo dans %1").arg(source);
    // The aspect written into the new frames; nothing of a source frame to copy.
    auto all = [opt, setup](TCdm& cdm) {
        cdm.DVHeader().SetCopyHeaders(false);
        cdm.DVHeader().SetAspect(true, opt.wide);
        if (setup) setup(cdm);
    };
    return Finish(b, all);
}

} // namespace kalvio
