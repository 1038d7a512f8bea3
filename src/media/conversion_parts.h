// The pieces the conversion builds share: the source and its demuxer, the AVI writer and its
// pads, the ACM wrappers, the DV chains. Used by cdm*.cpp only.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include <gst/gst.h>

#include <QString>

#include "media/conversion.h"

namespace kalvio {

// What a demuxer pad carries.
enum class TStreamKind { Interleaved, DVVideo, OtherVideo, PcmAudio, OtherAudio, Other };
TStreamKind StreamKind(GstPad* pad);
// Channels of an audio pad (0 when unknown).
int PadChannels(GstPad* pad);

struct TCdm::TBuild {
    TBuild(TCdm& owner) : cdm(owner), p(owner.graph_) {}

    TCdm& cdm;
    TPipeline& p;
    GstElement* splitter = nullptr;
    GstElement* writer = nullptr;
    std::mutex lock; // pad handlers run on streaming threads
    std::mutex queuesLock;
    std::vector<GstElement*> writerQueues; // the writer's inputs
    std::atomic<bool> videoLinked{false};
    std::atomic<int> audioLinked{0};      // audio streams taken
    std::atomic<int> acmUsed{0};          // ACM wrappers used
    std::atomic<bool> interleaved{false}; // an interleaved stream goes through a DV splitter
    QString failure;                      // why the build cannot go on, when known
    QString missing;                      // the error when no stream reached the writer
    // What the source's header announces of each stream (the AVI streams of each kind in their
    // order): the time its last frame or sample ends, NONE when unknown.
    std::vector<GstClockTime> declaredVideo, declaredAudio;
    // The source is a capture cut short: the declared ends are those of the frames it holds.
    bool cutShort = false;

    // An element added to the running pipeline; nullptr when it cannot be made.
    GstElement* Make(const char* factory, const char* name = nullptr);
    // Links the elements in a row and brings them to the pipeline's state, last first.
    bool Chain(const std::vector<GstElement*>& list);
    // The states of elements added while the pipeline runs, last first.
    static void Sync(std::initializer_list<GstElement*> elements);

    // filesrc → avidemux (dvdemux for a raw DV file); the handler sees every stream pad of the
    // splitter.
    bool Source(const QString& path, std::function<void(GstPad*)> onPad);
    // The AVI writer (dvtype 0: from the video caps).
    bool Writer(const QString& path, int dvtype = 0);
    // A queue into a new pad of the writer ("video_%u" or "audio_%u"); the queue, or nullptr.
    GstElement* WriterInput(bool video);
    // A writer's input is full, or empty: the full ones grow while another is empty.
    void WriterInputFull(GstElement* full);
    void WriterInputEmpty(GstElement* empty);
    // Pad → queue → writer.
    bool LinkToWriter(GstPad* pad, bool video);

    // An ACM wrapper (audioconvert → audioresample → capsfilter S16LE at the wrapper's rate,
    // `channels` when not 0); first and last element.
    bool Acm(int wrapper, int channels, GstElement*& first, GstElement*& last);
    // The next free wrapper (0, 1), -1 when both are used.
    int NextAcm();
    // A chain that takes the stereo pair `pair` (0 or 1) out of a four-channel sound.
    bool PairPicker(int pair, GstElement*& first, GstElement*& last);

    // Audio pad → ACM wrapper → writer; a four-channel pad stays one pad of two pairs.
    bool AudioToWriter(GstPad* pad);
    // Audio pad → the DV muxer's audio inputs: a stereo pad to the next one, a four-channel pad
    // to both, pair by pair.
    bool AudioToDVMux(GstPad* pad, GstElement* dvmux);
    // Audio pad → the first pair → ACM wrapper → `sink` (the WAV writer).
    bool AudioToSink(GstPad* pad, GstElement* sink);

    // Posts an error when the stream of this pad ends before the length the file announces:
    // its header's (a source cut short, or shorter than it says) or the demuxer's (a source cut
    // short while it is read).
    void WatchEnd(GstPad* pad);
    // The end the source's header announces for the stream of that pad (a pad of the splitter by
    // its name; any other pad carries a part of the first video stream); NONE when unknown.
    GstClockTime DeclaredEnd(GstPad* pad) const;
    // Pad → fakesink (a stream nothing else takes, which must still flow).
    bool ToNullRenderer(GstPad* pad);
};

} // namespace kalvio
