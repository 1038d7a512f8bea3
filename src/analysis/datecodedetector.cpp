/*
 * Turns DV samples into frame facts, scene reports and two text lines. Both entry points decode
 * the packs and pass them to processFrame, which updates current_, runs the display countdown,
 * sends changed text, tests for the end of a scene and then publishes copies under lock_ for the
 * readers. Callbacks are called with lock_ released, so they may use the readers and the locking
 * setters. A run goes from start to stop, whose closing reset prepares the state that the next
 * start relies on.
 */
#include "analysis/datecodedetector.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "analysis/displaysettings.h"
#include "dv/dvframemeta.h"
#include "text/timeunits.h"

namespace kalvio {

namespace {

constexpr double MSECS_PER_DAY = 86400000.0;

// Whole milliseconds of a span of days. Datecodes carry whole seconds, so this is exact and
// keeps a step of exactly five seconds from counting as more than five by a rounding error.
int64_t spanMsecs(TDateTime days) { return std::llround(days * MSECS_PER_DAY); }

// A step of 5 s is 5000 against 5000 and is not longer; 6 s is.
bool longerThan(TDateTime span, TDateTime limit) { return spanMsecs(span) > spanMsecs(limit); }

int dayOfMonth(TDateTime value)
{
    DateTimeParts parts;
    // 0 is no real day, so a date that cannot be decoded differs from one that can.
    return DecodeDateTime(value, parts) ? parts.day : 0;
}

bool formatDiffers(const TDVFrameInfo& a, const TDVFrameInfo& b)
{
    // The channel count is not compared: a change in it alone ends no scene.
    return a.wide != b.wide || a.system525 != b.system525 || a.sampleRate != b.sampleRate
           || a.bitsPerSample != b.bitsPerSample;
}

} // namespace

bool Tdv_sceneDetect::acceptsCaps(TMajorType major, std::string_view subtype)
{
    return major == TMajorType::InterleavedDV || (major == TMajorType::Video && subtype == "dvsd");
}

bool Tdv_sceneDetect::AcceptsMediaType(const char* capsName)
{
    return capsName && std::strcmp(capsName, "video/x-dv") == 0;
}

Tdv_sceneDetect::Tdv_sceneDetect() { reset(); }

void Tdv_sceneDetect::start(int64_t avgTimePerFrame)
{
    lastSent1_.clear();
    lastSent2_.clear();
    current_.frameNumber = 0;
    std::lock_guard lock(lock_);
    avgTimePerFrame_ = avgTimePerFrame;
    // advanceCountdown lowers this before testing it: a setting of 125 starts at 124 and shows the
    // text on the first 123 frames.
    countdown_ = displayFrames_ - 1;
    latest1_.clear();
    latest2_.clear();
    sampleCount_ = 0;
    // Samples are numbered from 0, so -1 marks slot 0 as holding no sample of this run.
    blocks_[0].sampleNumber = -1;
    currentFrameInfo_ = current_;
    decodedFrame_ = false;
    running_ = true;
}

void Tdv_sceneDetect::setAvgTimePerFrame(int64_t avgTimePerFrame)
{
    std::lock_guard lock(lock_);
    avgTimePerFrame_ = avgTimePerFrame;
}

void Tdv_sceneDetect::processSample(const uint8_t* data, size_t size)
{
    // Null data or a size that is no DV frame gives 0. Such a sample raises sampleCount_ but not
    // the frame number, so the two drift apart.
    const int n = data ? DVSequenceCount(size) : 0;
    if (n == 0) {
        std::lock_guard lock(lock_);
        ++sampleCount_;
        return;
    }
    processFrame(DecodeFrameMeta(data, n), n, data, n);
}

void Tdv_sceneDetect::processFirstSequence(const uint8_t* sequence0)
{
    DVFrameMeta meta;
    if (!sequence0 || !DecodeFrameMetaFromFirstSequence(sequence0, meta) || !meta.hasSystem) {
        std::lock_guard lock(lock_);
        ++sampleCount_;
        return;
    }
    // The sequence count comes from the header block, as there is no frame size to tell it; with
    // one sequence given, only slot 0 is rewritten.
    processFrame(meta, meta.is525 ? 10 : 12, sequence0, 1);
}

void Tdv_sceneDetect::processFrame(const DVFrameMeta& meta, int n, const uint8_t* data, int given)
{
    const int64_t frameDuration = n == 10 ? DV_FRAME_DURATION_525 : DV_FRAME_DURATION_625;

    previous_ = current_;

    current_.dateValid = meta.hasDatecode ? 1 : 0;
    // An undated frame stores 0, which also becomes previousDate_. The date that follows is then a
    // huge step for advanceCountdown and brings the text back in modes 2 and 3.
    current_.dateTime = meta.hasDatecode ? meta.datecode : 0;
    // A missing timecode keeps the old value, but the flag below drops to 0.
    if (meta.hasTimecode) current_.timecode = meta.timecode;
    current_.timecodeValid = meta.hasTimecode ? 1 : 0;
    // A pack that is missing leaves the previous frame's value.
    if (meta.hasAudio) {
        current_.sampleRate = meta.audio.sampleRate;
        current_.bitsPerSample = meta.audio.bitsPerSample;
        current_.channels = meta.audio.channels;
    }
    if (meta.hasWide) current_.wide = meta.wide ? 1 : 0;
    if (meta.hasSystem) current_.system525 = meta.is525 ? 1 : 0;
    current_.formatValid = meta.hasAudio && meta.hasWide ? 1 : 0;

    // Has to run before previousDate_ is overwritten, since it measures the step from it.
    const bool shown = advanceCountdown();
    previousDate_ = current_.dateTime;
    updateText(shown);

    // A change of picture or sound format ends the scene, and the next date step is not
    // compared: the reference restarts at this frame.
    if (sceneStart_.formatValid && current_.formatValid && formatDiffers(sceneStart_, current_)) {
        if (OnScene) OnScene(sceneStart_, current_);
        reference_ = false;
        sceneStart_ = current_;
    }

    if (previous_.dateValid && !current_.dateValid) {
        // reset leaves the date flag set, so an undated first frame also lands here; the test
        // keeps it from reporting an empty scene.
        if (current_.frameNumber > 0) reportScene();
    } else if (!previous_.dateValid && current_.dateValid) {
        // The loss of the date moved sceneStart_ to the first undated frame. Lost at 100 and back
        // at 112, the gap is 12 and the scene goes on; back at 113, a new one starts.
        const int64_t gap = int64_t(current_.frameNumber) - int64_t(sceneStart_.frameNumber);
        if (std::llabs(gap) > GapFrames) reportScene();
        lastValidDate_ = current_.dateTime;
    } else if (previous_.dateValid && current_.dateValid) {
        // Steps are taken between neighbouring dated frames, in either direction. From 10:00:00,
        // both 10:00:06 and 09:59:54 start a scene, 10:00:05 does not, and normal running time
        // never adds up to a jump.
        if (reference_ && longerThan(std::fabs(current_.dateTime - lastValidDate_), JumpThreshold)) reportScene();
        lastValidDate_ = current_.dateTime;
        reference_ = true;
    }

    // Kept after the tests above: until here sceneStart_ has no valid format to compare, and
    // advanceCountdown relies on the flag to skip the date step.
    if (firstFrame_) {
        sceneStart_ = current_;
        firstFrame_ = false;
    }

    std::lock_guard lock(lock_);
    lastFrameInfo_ = current_;
    for (int i = 0; i < given; ++i) {
        std::memcpy(blocks_[i].bytes, data + size_t(i) * DV_SEQUENCE_SIZE, METADATA_BLOCK_BYTES);
        // Taken before the increment below, so it is the sample's index from 0.
        blocks_[i].sampleNumber = sampleCount_;
    }
    ++current_.frameNumber;
    currentFrameInfo_ = current_;
    frameDuration_ = frameDuration;
    decodedFrame_ = true;
    ++sampleCount_;
}

bool Tdv_sceneDetect::advanceCountdown()
{
    std::lock_guard lock(lock_);
    if (countdown_ > 0) --countdown_;
    // The first frame of a run has no previous frame to compare with.
    if (current_.dateValid && !firstFrame_) {
        const TDateTime step = current_.dateTime - previousDate_;
        if (displayMode_ == dmEachScene) {
            // Any step back counts, but a step forward only beyond 2 s. Set after the decrement,
            // the full count shows the text on this frame and the next 124 when it is 125.
            if (longerThan(step, DisplayJump) || spanMsecs(step) < 0) countdown_ = displayFrames_;
        } else if (displayMode_ == dmEachDay) {
            // The span catches what the day number misses, such as 5 May followed by 5 June.
            if (dayOfMonth(current_.dateTime) != dayOfMonth(previousDate_)
                || longerThan(std::fabs(step), DayChangeSpan))
                countdown_ = displayFrames_;
        }
    }
    // Mode 1 has no branch above, so it shows only what start or a setter put in the countdown.
    return displayMode_ == dmAlways || countdown_ > 0;
}

void Tdv_sceneDetect::updateText(bool shown)
{
    QString line1, line2;
    if (!shown) {
        // Empty lines are sent once when the text goes away, not on each hidden frame.
        if (onText_ && (!lastSent1_.isEmpty() || !lastSent2_.isEmpty())) {
            onText_(current_, QString(), QString());
            lastSent1_.clear();
            lastSent2_.clear();
        }
    } else {
        // Built even without a callback, so that LatestLines works on its own.
        lines_.Build(current_.dateValid, current_.dateTime, current_.timecodeValid, current_.timecode, line1, line2);
        if (onText_ && (line1 != lastSent1_ || line2 != lastSent2_)) {
            onText_(current_, line1, line2);
            lastSent1_ = line1;
            lastSent2_ = line2;
        }
    }
    // Published before the frame's other facts, so LatestLines can briefly be one frame ahead of
    // LastFrameInfo.
    std::lock_guard lock(lock_);
    latest1_ = line1;
    latest2_ = line2;
}

void Tdv_sceneDetect::reportScene()
{
    // current_ is the first frame of the next scene, so the end is exclusive.
    if (OnScene) OnScene(sceneStart_, current_);
    sceneStart_ = current_;
}

void Tdv_sceneDetect::stop()
{
    // The frame number has already moved past the last frame: after frames 0 to 9 it is 10, an
    // exclusive end as in reportScene. A run without frames still reports 0 to 0.
    if (OnScene) OnScene(sceneStart_, current_);
    if (onText_ && (!lastSent1_.isEmpty() || !lastSent2_.isEmpty())) onText_(current_, QString(), QString());
    if (OnStop) OnStop();
    // Comes last because it drops the text callback used above.
    reset();
}

void Tdv_sceneDetect::reset()
{
    sceneStart_.frameNumber = 0;
    sceneStart_.dateValid = 0;
    sceneStart_.timecodeValid = 0;
    sceneStart_.formatValid = 0;
    firstFrame_ = true;
    current_.frameNumber = 0;
    // Makes the first frame look as if a dated one came before it, so a dated start is not taken
    // for a date coming back. processFrame depends on this.
    current_.dateValid = 1;
    lastValidDate_ = 0;
    reference_ = false;
    onText_ = nullptr;
    lines_.ClearOwnTemplates();
    lastSent1_.clear();
    lastSent2_.clear();
    std::lock_guard lock(lock_);
    countdown_ = 0;
    currentFrameInfo_ = current_;
    running_ = false;
}

void Tdv_sceneDetect::SetDisplaySeconds(double seconds)
{
    std::lock_guard lock(lock_);
    // At 400000 units a frame, 5 s gives 125 frames. While the duration is unknown the seconds are
    // dropped and only the countdown restarts.
    if (avgTimePerFrame_ > 0) {
        const double frames = std::nearbyint(seconds * kUnitsPerSecondF / double(avgTimePerFrame_));
        // A count that no int can hold (or no number at all) leaves the setting as it was.
        if (std::isfinite(frames) && std::fabs(frames) <= double(std::numeric_limits<int>::max()))
            displayFrames_ = int(frames);
    }
    countdown_ = displayFrames_ - 1;
}

void Tdv_sceneDetect::SetDisplayMode(int mode)
{
    std::lock_guard lock(lock_);
    // Values outside the enum are kept and behave like mode 1.
    displayMode_ = mode;
    countdown_ = displayFrames_ - 1;
}

void Tdv_sceneDetect::SetTextCallback(TTextCallback callback) { onText_ = std::move(callback); }

void Tdv_sceneDetect::SetLineTemplates(const QString& template1, const QString& template2)
{
    lines_.SetOwnTemplates(template1, template2);
}

void Tdv_sceneDetect::ClearLineTemplates() { lines_.ClearOwnTemplates(); }

int Tdv_sceneDetect::DisplayMode() const
{
    std::lock_guard lock(lock_);
    return displayMode_;
}

int Tdv_sceneDetect::DisplayFrames() const
{
    std::lock_guard lock(lock_);
    return displayFrames_;
}

int64_t Tdv_sceneDetect::AvgTimePerFrame() const
{
    std::lock_guard lock(lock_);
    return avgTimePerFrame_;
}

TDVFrameInfo Tdv_sceneDetect::LastFrameInfo() const
{
    std::lock_guard lock(lock_);
    return lastFrameInfo_;
}

TDVFrameInfo Tdv_sceneDetect::CurrentFrameInfo() const
{
    std::lock_guard lock(lock_);
    return currentFrameInfo_;
}

void Tdv_sceneDetect::MetadataBlocks(TMetadataBlock out[METADATA_SLOTS]) const
{
    std::lock_guard lock(lock_);
    // processFrame fills the slots under the same lock, so a copy never holds a half-written
    // frame.
    for (int i = 0; i < METADATA_SLOTS; ++i) out[i] = blocks_[i];
}

int64_t Tdv_sceneDetect::FrameDuration() const
{
    std::lock_guard lock(lock_);
    return frameDuration_;
}

void Tdv_sceneDetect::LatestLines(QString& line1, QString& line2) const
{
    std::lock_guard lock(lock_);
    line1 = latest1_;
    line2 = latest2_;
}

int64_t Tdv_sceneDetect::SampleCount() const
{
    std::lock_guard lock(lock_);
    return sampleCount_;
}

bool Tdv_sceneDetect::decodedFrameSinceStart() const
{
    std::lock_guard lock(lock_);
    return decodedFrame_;
}

bool Tdv_sceneDetect::Running() const
{
    std::lock_guard lock(lock_);
    return running_;
}

} // namespace kalvio
