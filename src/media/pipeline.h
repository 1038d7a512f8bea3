// The pipeline operations the program's graph builders rely on: reset, elements by factory or
// own element name, pads as they appear, direct and autoplugged links, run control with a
// bounded preroll, end of stream and errors from the bus, duration, positions and seeking in
// 100-ns units or frames, no clock for conversions.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <gst/gst.h>

#include <QString>

namespace kalvio {

// 100-ns units <-> GStreamer nanoseconds.
constexpr int64_t HnsFromNs(GstClockTime ns) { return int64_t(ns / 100); }
constexpr GstClockTime NsFromHns(int64_t hns) { return GstClockTime(hns) * 100; }

class TPipeline {
public:
    enum class Outcome { EndOfStream, Error, TimedOut, Stopped };

    TPipeline();
    ~TPipeline();
    TPipeline(const TPipeline&) = delete;
    TPipeline& operator=(const TPipeline&) = delete;

    GstElement* pipeline() const { return pipeline_; }

    // Stops and empties the pipeline; a new, empty one is ready.
    void Reset();
    // Adds a standard or own element by factory name, under `name` when given. Null on failure.
    GstElement* Add(const char* factory, const char* name = nullptr);
    GstElement* Element(const char* name) const;

    // Calls `handler` for every source pad the element gets from now on (on the thread that adds
    // it, often a streaming thread), and for those it already has.
    void OnPad(GstElement* element, std::function<void(GstPad*)> handler);
    // The element's source pads as they are now, in order.
    static std::vector<GstPad*> SourcePads(GstElement* element); // each one referenced

    static bool Link(GstElement* from, GstElement* to);
    static bool LinkPad(GstPad* pad, GstElement* to);
    // Starts a stream the application pushes itself through `source` (an active source pad):
    // stream start, `caps`, a time segment. False when an element refuses one of them.
    static bool StartPushedStream(GstPad* source, GstCaps* caps, const char* streamId);
    // Whether the pad's caps can go into the element's sink.
    static bool CanLink(GstPad* pad, GstElement* to);
    // Links through whatever decoders it takes (the counterpart of an intelligent render).
    bool RenderLink(GstPad* pad, GstElement* to);
    // Caps of a linked pad (or what it can produce when not negotiated yet); caller unrefs.
    static GstCaps* PadCaps(GstPad* pad);

    static bool SetLocation(GstElement* element, const QString& path);

    bool Play();
    bool Pause();
    void Stop();
    // Pauses and waits at most `timeoutMs` for the preroll. True when it completed.
    bool Preroll(int timeoutMs);
    // Runs with no clock: as fast as the data flows.
    void UseNoClock();

    // Waits for the end of the stream, an error, Stop() from another thread, or the timeout
    // (negative: none); error text in French for an error.
    Outcome WaitForEnd(int timeoutMs, QString* error = nullptr);
    // Asks WaitForEnd to return (any thread).
    void Interrupt();

    bool Duration(int64_t& hns) const;
    bool Position(int64_t& hns) const;
    bool Seek(int64_t startHns, int64_t stopHns = -1);
    bool SeekFrame(int64_t frame, double fps);

    // The text of an error message of the bus (the GError's message, UTF-8).
    static QString ErrorText(GstMessage* error);

    // Sets the sample rate of an audio caps filter (audio/x-raw), keeping what else it asks.
    static bool SetAudioRate(GstElement* capsfilter, int rate);

private:
    struct PadHandler;
    GstElement* pipeline_ = nullptr;
    std::vector<PadHandler*> handlers_;
    volatile gint interrupted_ = 0;
};

} // namespace kalvio
