// The paused view's frames shown without seeking the playback pipeline. Frame N's bytes, found
// in an index of the file's frames that a worker thread reads once, are pushed on the calling
// thread through the elements the playback pipeline shows DV with — the datecode detector, the
// DV decoder, the colour converter and the overlay, given the playback module's own detector and
// overlay objects — into a sink whose callback has the picture before Show returns. One read
// and one decode a frame; no flush, no preroll, no other thread waited for but the decoder's
// and the converter's slices.
//
// Threads: every method on one thread (the user-interface thread); the index is read on a
// worker that Close (and the destructor) stops and joins.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QString>

namespace kalvio {

class TDVFrameIndex;
class Tdv_sceneDetect;
class Tdv_Superposer;

class TStillFrames {
public:
    // Called with each picture's sample, on the thread that called Show.
    using TSampleHandler = std::function<void(GstSample*)>;

    TStillFrames();
    ~TStillFrames();
    TStillFrames(const TStillFrames&) = delete;
    TStillFrames& operator=(const TStillFrames&) = delete;

    // Starts reading the index of `path` on the worker, while the playback pipeline is built.
    void Index(const QString& path);
    // Builds the chain for DV frames of `dvCaps` (the caps the playback pipeline's detector
    // receives, with their frame rate). False when the chain cannot be built; the index may
    // still fail (Ready then stays false).
    bool Open(GstCaps* dvCaps, Tdv_sceneDetect* detector, Tdv_Superposer* superposer, TSampleHandler onSample);
    // Stops the worker, forgets the index and the chain.
    void Close();

    // The index is read: frames 0 … FrameCount() − 1 can be shown.
    bool Ready() const { return source_ && ready_.load(std::memory_order_acquire); }
    int64_t FrameCount() const;
    // Decodes frame `number` and hands its picture over; false when it could not (the caller
    // then seeks the pipeline instead).
    bool Show(int64_t number);

private:
    static GstFlowReturn sampleArrived(GstAppSink* sink, gpointer self);
    bool startStream(GstCaps* dvCaps, GstElement* head);
    bool restart();
    void closeChain();

    GstElement* pipeline_ = nullptr;
    GstElement* sink_ = nullptr;
    GstPad* source_ = nullptr; // pushes into the detector
    gint fpsN_ = 0, fpsD_ = 1;
    TSampleHandler onSample_;
    bool delivered_ = false;
    int64_t lastShown_ = -1;

    std::unique_ptr<TDVFrameIndex> index_;
    std::thread indexer_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> ready_{false};
};

} // namespace kalvio
