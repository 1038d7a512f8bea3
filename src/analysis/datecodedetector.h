// Datecode scene detector: looks at every DV frame of a stream without changing it, decodes its
// packs into a TDVFrameInfo, reports a scene whenever the recording date jumps, disappears or
// comes back after a gap, or the picture or sound format changes, and builds the two text lines
// that show the datecode and timecode. Plain C++: the media element that feeds it samples is a
// thin wrapper.
//
// Threads: start, processSample and stop run on one thread at a time (the streaming thread,
// then the one that stops the pipeline); the callbacks run there. The setters and the readers
// may be called from any thread. OnScene, OnStop and the text callback are assigned while no
// stream runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

#include <QString>

#include "analysis/displaysettings.h"
#include "analysis/dvframeinfo.h"
#include "dv/dvframemeta.h"
#include "text/datetime.h"

namespace kalvio {

class Tdv_sceneDetect {
public:
    using TSceneCallback = std::function<void(const TDVFrameInfo& sceneStart, const TDVFrameInfo& current)>;
    using TTextCallback = std::function<void(const TDVFrameInfo& current, const QString& line1, const QString& line2)>;
    using TStopCallback = std::function<void()>;

    static constexpr const char* FilterName = "Brezac dv_sceneDetect";
    static constexpr const char* ClassId = "{E87CC8D6-571D-4927-AC63-AEE089DF6B39}";

    static constexpr TDateTime JumpThreshold = 5.0 / 86400; // a larger step starts a scene
    static constexpr int GapFrames = 12;                    // a longer undated run does too
    static constexpr TDateTime DisplayJump = 2.0 / 86400;   // mode 2: a larger step shows the text
    static constexpr TDateTime DayChangeSpan = 1.0;         // mode 3
    static constexpr int DefaultDisplayFrames = 125;

    enum TDisplayMode { dmAlways = 0, dmOnce = 1, dmEachScene = 2, dmEachDay = 3 };
    enum class TMajorType { InterleavedDV, Video, Other };

    // Interleaved DV with any subtype, or video with subtype "dvsd".
    static bool acceptsCaps(TMajorType major, std::string_view subtype);
    // For the media element: true only for "video/x-dv" (with or without a system stream).
    static bool AcceptsMediaType(const char* capsName);

    Tdv_sceneDetect();
    Tdv_sceneDetect(const Tdv_sceneDetect&) = delete;
    Tdv_sceneDetect& operator=(const Tdv_sceneDetect&) = delete;

    // Streaming start; avgTimePerFrame in 100-ns units, 0 when unknown.
    void start(int64_t avgTimePerFrame);
    // For a frame duration learnt after start.
    void setAvgTimePerFrame(int64_t avgTimePerFrame);
    // One sample of the stream; DV frames are 120000 or 144000 bytes, any other sample only
    // counts.
    void processSample(const uint8_t* data, size_t size);
    // A DV frame of which only the first DIF sequence is given, all its packs there and its
    // header block telling the frame's system (as ReadFramePacks hands it out). Only that
    // sequence's metadata block is kept. A sequence without them only counts, as any other
    // sample.
    void processFirstSequence(const uint8_t* sequence0);
    // Reports the last scene, closes the text, calls OnStop and prepares the next run.
    void stop();

    void SetDisplaySeconds(double seconds);
    void SetDisplayMode(int mode);
    // Cleared by stop: set it again before each run.
    void SetTextCallback(TTextCallback callback);
    // The line templates of this run (may hold %D1, %D2 and %T) instead of the shared ones;
    // the date formats and the shift stay shared. Set while no stream runs; cleared by stop.
    void SetLineTemplates(const QString& template1, const QString& template2);
    void ClearLineTemplates();

    int DisplayMode() const;
    int DisplayFrames() const;
    int64_t AvgTimePerFrame() const;

    TSceneCallback OnScene;
    TStopCallback OnStop;

    // The latest frame exactly.
    TDVFrameInfo LastFrameInfo() const;
    // The latest frame's fields, but its frame number is already that of the next frame.
    // Before the first frame of a run it still holds the fields of the run before, with frame
    // number 0 and the date flag set: ask decodedFrameSinceStart first.
    TDVFrameInfo CurrentFrameInfo() const;
    void MetadataBlocks(TMetadataBlock out[METADATA_SLOTS]) const;
    // 333667 or 400000 for the latest frame, 0 before the first.
    int64_t FrameDuration() const;
    // The two lines of the latest frame (empty while the text is hidden).
    void LatestLines(QString& line1, QString& line2) const;
    // Samples received since start, DV frames or not.
    int64_t SampleCount() const;
    // A DV frame was processed since the last start.
    bool decodedFrameSinceStart() const;
    // Between start and stop.
    bool Running() const;

private:
    // Streaming state: touched only by the thread that runs start, processSample and stop.
    TDVFrameInfo current_;
    TDVFrameInfo previous_;
    TDVFrameInfo sceneStart_;
    TDateTime lastValidDate_ = 0;
    TDateTime previousDate_ = 0;
    bool reference_ = false;
    bool firstFrame_ = true;
    QString lastSent1_, lastSent2_;
    TDisplayLineBuilder lines_;
    TTextCallback onText_;

    // Shared with the readers and setters, under lock_.
    mutable std::mutex lock_;
    int displayMode_ = dmAlways;
    int displayFrames_ = DefaultDisplayFrames;
    int countdown_ = 0;
    int64_t avgTimePerFrame_ = 0;
    TDVFrameInfo lastFrameInfo_;
    TDVFrameInfo currentFrameInfo_;
    TMetadataBlock blocks_[METADATA_SLOTS];
    int64_t frameDuration_ = 0;
    QString latest1_, latest2_;
    int64_t sampleCount_ = 0;
    bool decodedFrame_ = false;
    bool running_ = false;

    // Runs the display countdown for the frame being processed; true when the text is shown.
    // One DV frame of n sequences, its packs decoded; `given` of its sequences at hand from
    // `data` for the metadata blocks.
    void processFrame(const DVFrameMeta& meta, int n, const uint8_t* data, int given);
    bool advanceCountdown();
    void updateText(bool shown);
    void reportScene();
    void reset();
};

} // namespace kalvio
