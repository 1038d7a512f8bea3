// The builds that copy the DV data: type 1 ↔ type 2, type 2 repair, header rewrites, scenes,
// and the audio extraction.
#include "media/conversion.h"

#include "media/conversion_parts.h"
#include "analysis/dvheader.h"
#include "media/filters/plugin.h"

namespace kalvio {

namespace {

QString NoVideo(const QString& source) { return QStringLiteral("Aucun flux vidéo DV dans %1").arg(source); }

// The build cannot start: the pipeline is emptied and the reason kept.
TPipeline* Abandon(TCdm& cdm, QString& error, const QString& source)
{
    // `error` is the module's own error_, which ResetGraph clears, so the sentence has to be
    // written after the reset. The reset also drops the build state: a caller's TBuild reference
    // must not be used after this call.
    cdm.ResetGraph();
    error = QStringLiteral("Impossible de construire le pipeline de conversion de %1").arg(source);
    return nullptr;
}

// An interleaved pad → dvdemux, whose pads go to `onPad` (under the build's lock).
bool ThroughDVSplitter(TCdm::TBuild& b, GstPad* pad, std::function<void(GstPad*)> onPad)
{
    // True means only that the splitter's input is linked. Its output pads come later, when data
    // flows, so `onPad` is copied into the callback to outlive this call.
    GstElement* dvsplitter = b.Make(DVSPLIT_FACTORY);
    if (!dvsplitter) return false;
    // The plain pointer stays valid for the callback because ResetGraph empties the pipeline
    // before it releases the build state.
    TCdm::TBuild* build = &b;
    b.p.OnPad(dvsplitter, [build, onPad](GstPad* out) {
        std::lock_guard guard(build->lock);
        onPad(out);
    });
    // The splitter is made while the source is already running, so it is brought to the pipeline's
    // state before data can enter it.
    gst_element_sync_state_with_parent(dvsplitter);
    return TPipeline::LinkPad(pad, dvsplitter);
}

} // namespace

// Shared frame of the copying builds: writer first, so that `onPad` finds it when pads appear,
// then the source, then the preroll in Finish. `onPad` has to set videoLinked once it has taken
// the video, since Finish refuses a build where it is still false.
TPipeline* TCdm::BuildCopy(const QString& source, const QString& destination, int type, const TSetup& setup,
                           std::function<void(TBuild&, GstPad*)> onPad)
{
    TBuild& b = Begin(destination);
    if (!b.Writer(destination, type)) return Abandon(*this, error_, source);
    if (!b.Source(source, [&b, onPad](GstPad* pad) { onPad(b, pad); })) return Abandon(*this, error_, source);
    // Finish reports this sentence when no pad was taken as video, even if the demuxer failed with
    // an error of its own. A file holding only sound therefore gets "Aucun flux vidéo DV".
    b.missing = NoVideo(source);
    return Finish(b, setup);
}

// Accepts both layouts. Separate video is linked to the writer as it stands, with its PCM pads
// beside it; an interleaved stream is split in two first. The first video pad wins in either case.
TPipeline* TCdm::BuildType2Graph(const QString& source, const QString& destination, const TSetup& setup)
{
    return BuildCopy(source, destination, 2, setup, [](TBuild& b, GstPad* pad) {
        const TStreamKind kind = StreamKind(pad);
        if (kind == TStreamKind::DVVideo && !b.videoLinked) {
            // A source split as type 2 (a raw DV file through dvdemux, a type 2 capture cut
            // short) is copied: its frames whole, its sound through the wrappers.
            b.videoLinked = b.LinkToWriter(pad, true);
            b.WatchEnd(pad);
            return;
        }
        if (kind == TStreamKind::PcmAudio && !b.interleaved) {
            b.AudioToWriter(pad);
            return;
        }
        if (b.videoLinked || kind != TStreamKind::Interleaved) return;
        // From here on, separate PCM pads are ignored: the sound is taken from inside the
        // interleaved stream and would otherwise be written twice.
        b.interleaved = true;
        b.videoLinked = ThroughDVSplitter(b, pad, [&b](GstPad* out) {
            const TStreamKind kind = StreamKind(out);
            if (kind == TStreamKind::DVVideo)
                b.LinkToWriter(out, true);
            else if (kind == TStreamKind::PcmAudio)
                b.AudioToWriter(out);
        });
        b.WatchEnd(pad);
    });
}

// Does not go through BuildCopy, because the DV muxer sits between the source and the writer and
// takes video and sound on different inputs. The muxer's output is linked to the writer before the
// source is opened, so the pad callbacks only have to fill its inputs.
TPipeline* TCdm::BuildType1Graph(const QString& source, const QString& destination, const TSetup& setup)
{
    TBuild& b = Begin(destination);
    GstElement* dvmux = b.Make(DVMUX_FACTORY, "dvmuxer");
    if (!dvmux || !b.Writer(destination, 1)) return Abandon(*this, error_, source);
    GstElement* out = b.WriterInput(true);
    if (!out || !gst_element_link(dvmux, out)) return Abandon(*this, error_, source);
    // Links from the muxer backwards: queue to muxer, queue brought to the running state, and the
    // source pad last, so that the first frame finds the whole path open. The queue also gives the
    // video its own thread. Both pad references are released before the result is tested, so a
    // failure leaks neither.
    auto toMuxVideo = [&b, dvmux](GstPad* pad) {
        GstElement* queue = b.Make("queue");
        GstPad* video = gst_element_get_static_pad(dvmux, "video");
        GstPad* qout = queue ? gst_element_get_static_pad(queue, "src") : nullptr;
        const bool ok = video && qout && GST_PAD_LINK_SUCCESSFUL(gst_pad_link(qout, video));
        if (video) gst_object_unref(video);
        if (qout) gst_object_unref(qout);
        if (!ok) return false;
        gst_element_sync_state_with_parent(queue);
        return TPipeline::LinkPad(pad, queue);
    };
    const bool built = b.Source(source, [&b, dvmux, toMuxVideo](GstPad* pad) {
        const TStreamKind kind = StreamKind(pad);
        if (kind == TStreamKind::DVVideo && !b.videoLinked) {
            b.videoLinked = toMuxVideo(pad);
            b.WatchEnd(pad);
        } else if (kind == TStreamKind::Interleaved && !b.videoLinked) {
            // An interleaved stream: its video part, and its sound when it has no other.
            b.videoLinked = ThroughDVSplitter(b, pad, [&b, dvmux, toMuxVideo](GstPad* part) {
                const TStreamKind k = StreamKind(part);
                if (k == TStreamKind::DVVideo)
                    toMuxVideo(part);
                else if (k == TStreamKind::PcmAudio)
                    b.AudioToDVMux(part, dvmux);
            });
            b.WatchEnd(pad);
        } else if (kind == TStreamKind::PcmAudio) {
            b.AudioToDVMux(pad, dvmux);
        }
    });
    if (!built) return Abandon(*this, error_, source);
    b.missing = NoVideo(source);
    return Finish(b, setup);
}

// Takes the picture from the video or interleaved pad but the sound only from separate PCM pads;
// sound inside an interleaved stream is left out. audioLinked counts stereo pairs: a four-channel
// pad adds 2 and fills the limit alone, while two stereo pads add 1 each and a third is ignored. A
// pad that fails to link adds nothing.
TPipeline* TCdm::BuildFixType2Graph(const QString& source, const QString& destination, const TSetup& setup)
{
    return BuildCopy(source, destination, 2, setup, [](TBuild& b, GstPad* pad) {
        const TStreamKind kind = StreamKind(pad);
        if (kind == TStreamKind::DVVideo && !b.videoLinked) {
            b.videoLinked = b.LinkToWriter(pad, true);
            b.WatchEnd(pad);
        } else if (kind == TStreamKind::Interleaved && !b.videoLinked) {
            b.videoLinked = ThroughDVSplitter(b, pad, [&b](GstPad* part) {
                if (StreamKind(part) == TStreamKind::DVVideo) b.LinkToWriter(part, true);
            });
            b.WatchEnd(pad);
        } else if (kind == TStreamKind::PcmAudio && b.audioLinked < 2) {
            // Copied as it is.
            if (b.LinkToWriter(pad, false)) b.audioLinked += PadChannels(pad) == 4 ? 2 : 1;
        }
    });
}

// An interleaved stream passes through the filter whole, without splitting, so its sound stays
// inside the frames. The filter element works on the module's own header object, which outlives
// each build; `setup` changes that object in Finish before frames flow.
TPipeline* TCdm::BuildHeaderGraph(const QString& source, const QString& destination, const TSetup& setup)
{
    return BuildCopy(source, destination, 0, setup, [header = header_.get()](TBuild& b, GstPad* pad) {
        const TStreamKind kind = StreamKind(pad);
        if ((kind == TStreamKind::DVVideo || kind == TStreamKind::Interleaved) && !b.videoLinked) {
            // A type 1 file stays type 1, a type 2 file type 2.
            GstElement* filter = b.Make(DVHEADER_FACTORY, "dv_DVHeader");
            GstElement* out = filter ? b.WriterInput(true) : nullptr;
            if (!out) return;
            g_object_set(filter, "dvheader", header, nullptr);
            // On failure videoLinked stays false, which makes Finish reject the build.
            if (!b.Chain({filter, out}) || !TPipeline::LinkPad(pad, filter)) return;
            b.videoLinked = true;
            b.WatchEnd(pad);
        } else if (kind == TStreamKind::PcmAudio) {
            b.AudioToWriter(pad);
        }
    });
}

// Copies the streams without choosing a range; SetFrameRange limits the finished pipeline to one
// span of frames. `dvType` decides which pads count: with 2, an interleaved pad is not accepted as
// video, and with any other value separate PCM pads stay unlinked.
TPipeline* TCdm::BuildCutGraph(const QString& source, const QString& destination, int dvType, const TSetup& setup)
{
    // A type 2 file stays type 2 (the video and the sound pads apart); any other DV file is cut
    // as its one interleaved stream.
    const bool separate = dvType == 2;
    return BuildCopy(source, destination, separate ? 2 : 0, setup, [separate](TBuild& b, GstPad* pad) {
        const TStreamKind kind = StreamKind(pad);
        const bool video = kind == TStreamKind::DVVideo || (!separate && kind == TStreamKind::Interleaved);
        if (video && !b.videoLinked) {
            b.videoLinked = b.LinkToWriter(pad, true);
            b.WatchEnd(pad);
        } else if (separate && kind == TStreamKind::PcmAudio) {
            b.AudioToWriter(pad);
        }
    });
}

// Writes a WAV file from the first PCM stream that can be linked, whether it is a pad of the
// source or comes out of the DV splitter. No AVI writer is made.
TPipeline* TCdm::BuildAudioGraph(const QString& source, const QString& destination, const TSetup& setup)
{
    TBuild& b = Begin(destination);
    GstElement* wav = b.Make(WAVDEST_FACTORY, "dv_WaveDest");
    if (!wav) return Abandon(*this, error_, source);
    TPipeline::SetLocation(wav, destination);
    const QString noAudio = QStringLiteral("Aucun flux audio dans %1").arg(source);
    auto take = [&b, wav](GstPad* pad) {
        if (b.audioLinked > 0) return;
        if (b.AudioToSink(pad, wav)) {
            b.videoLinked = true; // the build holds what it needs
            b.WatchEnd(pad);
        }
    };
    // The exchange sets the flag and reads its old value in one step, so only the first
    // interleaved pad gets a splitter.
    const bool built = b.Source(source, [&b, take](GstPad* pad) {
        const TStreamKind kind = StreamKind(pad);
        if (kind == TStreamKind::PcmAudio)
            take(pad);
        else if (kind == TStreamKind::Interleaved && !b.interleaved.exchange(true))
            ThroughDVSplitter(b, pad, [take](GstPad* part) {
                if (StreamKind(part) == TStreamKind::PcmAudio) take(part);
            });
    });
    if (!built) return Abandon(*this, error_, source);
    // videoLinked stands for "sound found" in this build, so Finish gives this sentence when no
    // PCM pad was taken.
    b.missing = noAudio;
    return Finish(b, setup);
}

} // namespace kalvio
