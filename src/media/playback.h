// The playback module: one pipeline that shows the active file of the list, paused on a frame
// or playing, with the datecode overlay; seeks show the requested frame before returning.
//
// DV files: filesrc ! avidemux, type 1 on through dvdemux, type 2 straight on, into the datecode
// detector, the DV decoder, kalviobgrconvert to BGR (videoconvert's bytes), the overlay and an
// appsink whose pictures reach the view through a callback, each picture the sink's buffer
// itself. Other files: each stream autoplugged (no detector), videoconvert to BGR. Audio:
// audioconvert ! audioresample ! volume ! autoaudiosink (fakesink when the machine has no audio
// device).
//
// Threads: every method runs on the thread of the Qt application (the user-interface thread),
// which must exist. The frame callback runs on a streaming thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <gst/gst.h>

#include <QImage>
#include <QString>

#include "analysis/dvframeinfo.h"
#include "text/datetime.h"

class QObject;

namespace kalvio {

class Tdv_sceneDetect;
class Tdv_Superposer;
class TPipeline;
class TStillFrames;

// What the playback module needs of a list entry; the caller fills it from its entry.
struct TViewSource {
    QString path;
    bool isDV = false;
    int dvType = 0;                   // 1 or 2 for a DV file
    bool hasVideoDescription = false; // the entry has a picture description (not "N/A")
    bool hasAudioDescription = false; // the entry has an audio description (not "N/A")
    double framesPerSecond = 0;
    int64_t frameCount = 0;
    TDateTime timeShift = 0; // display time shift of the entry, days
};

// What the playback module tells the video view and the main window. Called on the
// user-interface thread.
class IViewObserver {
public:
    virtual ~IViewObserver() = default;
    // The picture is shown normally.
    virtual void ShowVideo() {}
    // A status page of that kind instead of (or, for 3 and 6, over) the picture: 1, 2, 4, 5 and
    // 9 are failed build steps, 3 to 8 what a build rendered.
    virtual void ShowStatus(int kind) { (void)kind; }
    // A main-window notice: code 3027 with 1 (playing) or 0 (paused).
    virtual void Notice(int code, int param) { (void)code, (void)param; }
    // The position slider.
    virtual int SliderMaximum() const { return 1000; }
    virtual void SetSlider(int value) { (void)value; }
};

class Tviewdm {
public:
    static constexpr int NOTICE_PLAYSTATE = 3027;
    // Failed build steps (the view's status page kinds).
    enum { STEP_SOURCE = 1, STEP_DECODER = 2, STEP_SPLITTER = 4, STEP_DV_SPLITTER = 5, STEP_RELEASED = 9 };
    // How long a build waits for the streams and the first picture.
    static constexpr int BUILD_TIMEOUT_MS = 5000;

    // A picture as the view shows it (a copy, BGR888) and its frame number, or its position in
    // 100-ns units when the frame rate is unknown. Streaming thread.
    using TFrameCallback = std::function<void(const QImage& picture, int64_t position)>;

    Tviewdm();
    ~Tviewdm();
    Tviewdm(const Tviewdm&) = delete;
    Tviewdm& operator=(const Tviewdm&) = delete;

    void SetObserver(IViewObserver* observer) { observer_ = observer; }
    // Set while nothing is loaded.
    void SetFrameCallback(TFrameCallback callback);

    // Loads and shows the range start paused; false when the file cannot be shown (the view
    // was told why).
    bool LoadFile(const TViewSource& source);

    // Shows the frame at `position` (frames, or 100-ns units without a frame rate), clamped to
    // the range, and returns once it was shown, the wait was interrupted, or nothing can come
    // (no video, end of stream, error, another load or a close). True when the frame was shown.
    bool SeekFrame(int64_t position);
    // Relative seeks (100-ns units / frames), kept within the range; they show the frame too.
    bool StepTime(int64_t deltaHns);
    bool StepFrames(int64_t delta);
    // Shows the current frame again with the current overlay settings (when not playing).
    bool Refresh();
    void Play();
    void Pause();
    // Ends a SeekFrame wait (the user's interrupt commands).
    void Interrupt();

    // Lets go of the file for a command that changes it; the next failed load reports step 9.
    void ReleaseFile();
    // Stops and empties the pipeline; nothing loaded.
    void ResetGraph();
    // Closing: ends any wait and empties the pipeline.
    void Close();

    bool Loaded() const { return loaded_; }
    bool HasVideo() const { return hasVideo_; }
    bool HasAudio() const { return hasAudio_; }
    bool Released() const { return released_; }
    bool Playing() const { return playing_; }
    int BuildStep() const { return buildStep_; }
    // 0 when the file has no video (positions are then in 100-ns units).
    double FramesPerSecond() const { return fps_; }
    int64_t RangeStart() const { return rangeStart_; }
    int64_t RangeEnd() const { return rangeEnd_; }
    // Narrows the playable range; RangeEnd never goes past the last frame (or the duration).
    void SetRange(int64_t start, int64_t end);
    // The last position (frame count − 1, or the duration in 100-ns units).
    int64_t LastPosition() const { return lastPosition_; }
    // The current position in the range's unit.
    int64_t Position() const;
    TDateTime DisplayShift() const { return displayShift_; }

    // 0 … 10000, linear onto the volume element.
    void SetVolume(int volume);
    int Volume() const { return volume_; }
    void SetMute(bool mute);
    bool Muted() const { return muted_; }

    // While the overlay is edited the range plays again and again.
    void SetOverlayEditing(bool editing) { overlayEditing_ = editing; }
    bool OverlayEditing() const { return overlayEditing_; }

    // The last picture shown (null before the first).
    QImage CurrentImage() const;
    // The record of the DV frame last shown, as the detector read it; false when that picture
    // came with none (not DV, or nothing shown yet).
    bool CurrentRecord(TDVFrameInfo& record) const;
    // The datecode detector of the pipeline (owned for the module's life).
    Tdv_sceneDetect& Detector() { return *detector_; }
    // Whether an audio device is there (tried once per process).
    static bool HasAudioDevice();

    // A paused DV file's seeks show their frame through the still frames (on by default): one
    // read and one decode, the pipeline sought only when it plays again. Off, every seek goes
    // through the pipeline. Takes effect at the next load.
    void SetStillFrames(bool on) { stillFrames_ = on; }
    // The still frames answer seeks (their index of the file's frames is read).
    bool StillFramesReady() const;

    // Upper bound of a SeekFrame wait, in ms (0: none).
    void SetSeekTimeout(int ms) { seekTimeoutMs_ = ms; }
    // French text of the last pipeline error.
    QString LastError() const;

    // The overlay of the pipeline (owned for the module's life).
    Tdv_Superposer& Superposer() { return *superposer_; }

private:
    struct Wait;

public:
    struct Build; // the pipeline under construction (playback_build.h)

private:
    friend struct ViewCallbacks;

    // Streaming-thread entry points.
    void pictureArrived(GstSample* sample);
    void flushed();
    void streamEnded();

    // Construction (playback_build.cpp); the link* functions run on streaming threads.
    bool buildDVView();
    bool buildOtherView();
    bool startBuild(bool dv);
    void finishBuild();
    GstElement* addAudioSink(TPipeline& pipe);
    bool linkVideo(Build* b, GstPad* pad, bool dv, bool queued);
    bool linkAudio(Build* b, GstPad* pad, bool queued);
    void linkDecoded(Build* b, GstPad* pad);
    void linkFirstStreams(Build* b, GstPad* pad, bool dv);
    bool linkAutoplugged(Build* b, GstPad* pad);
    void linkDVSplitterPad(Build* b, GstPad* pad);
    void linkSplitterPad(Build* b, GstPad* pad);

    void report(int kind);
    bool showAt(int64_t position, bool moveSlider);
    // A paused DV file's frame through the still frames, the pipeline left where it was.
    void openStill();
    bool showStill(int64_t position);
    bool seekTo(int64_t position);
    bool waitForFrame();
    void wakeWaits();
    void endWaits();
    void endOfStream();
    void notify(bool playing);
    void applyVolume();
    int64_t clamp(int64_t position) const;

    std::unique_ptr<TPipeline> pipe_;
    std::unique_ptr<Tdv_sceneDetect> detector_;
    std::unique_ptr<Tdv_Superposer> superposer_;
    std::unique_ptr<TStillFrames> still_; // uses the detector and the overlay above
    // A still frame was shown since the pipeline last sought: playing seeks it there first.
    bool pipelineBehind_ = false;
    // The pipeline is prerolled on a frame it sought and streams nothing: still frames may be
    // shown (they share the detector and the overlay with it).
    bool pipelineSettled_ = false;
    bool stillFrames_ = true;
    std::unique_ptr<Build> build_;
    std::unique_ptr<QObject> context_; // receives the streaming threads' queued calls
    IViewObserver* observer_ = nullptr;
    TFrameCallback onFrame_;

    TViewSource source_;
    bool loaded_ = false;
    bool hasVideo_ = false;
    bool hasAudio_ = false;
    bool released_ = false;
    bool playing_ = false;
    bool overlayEditing_ = false;
    int buildStep_ = 0;
    double fps_ = 0;
    int64_t rangeStart_ = 0, rangeEnd_ = 0, lastPosition_ = 0;
    int64_t durationNs_ = 0;
    TDateTime displayShift_ = 0;
    int volume_ = 10000;
    bool muted_ = false;
    int seekTimeoutMs_ = 10000;

    // Shared with the streaming threads.
    std::atomic<bool> frameShown_{false};
    std::atomic<bool> overlayDrew_{false}; // set by the overlay when it drew a frame
    std::atomic<bool> endOfStream_{false};
    std::atomic<bool> error_{false};
    std::atomic<int> generation_{0}; // one per pipeline built
    std::atomic<double> streamFps_{0};
    std::atomic<int64_t> minPictureNs_{
        -1}; // earlier frames are dropped (after a seek) // the frame rate of the pipeline running
    std::atomic<int> seekRequested_{0}; // seeks asked for
    std::atomic<int> seekFlushed_{0};   // the latest of them whose flush reached the view
    mutable std::mutex pictureLock_;
    QImage picture_;
    int64_t pictureNs_ = -1;
    TDVFrameInfo record_;
    bool hasRecord_ = false;
    QString errorText_;

    // The SeekFrame waits in progress, innermost last.
    std::vector<Wait*> waits_;
};

} // namespace kalvio
