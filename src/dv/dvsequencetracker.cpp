/*
 * Turns the metadata of successive frames into one set of marks per frame. Add() decides whether
 * the frame starts a recording, then measures its timecode against the previous one, and queues
 * the marks in pending_. An undated frame waits there until a dated frame or the length of the run
 * settles whether its date is missing. final_ counts the settled marks at the front, which Take()
 * hands out; Finish() settles the rest.
 */
#include "dv/dvsequencetracker.h"

#include <cmath>
#include <cstdlib>

namespace kalvio {

namespace {

constexpr double MSECS_PER_DAY = 86400000.0;

// Whole milliseconds keep double rounding out of the comparison: a step of exactly five seconds
// gives 5000 against 5000, no jump.
int64_t spanMsecs(double days) { return std::llround(days * MSECS_PER_DAY); }

// Frames in a day of timecodes.
int64_t dayFrames(int fps, bool dropFrame)
{
    const int64_t plain = int64_t(24) * 3600 * fps;
    // Two labels are skipped in 1296 of the day's 1440 minutes: 2592000 - 2592 = 2589408 frames at
    // 30.
    return dropFrame ? plain - 2 * (24 * 60 - 24 * 6) : plain;
}

} // namespace

int64_t DVTimecodeFrames(const TDVTimecode& tc, int fps, bool dropFrame)
{
    dropFrame = dropFrame && fps == 30;
    if (tc.hours >= 24 || tc.minutes >= 60 || tc.seconds >= 60 || tc.frames >= fps) return -1;
    if (dropFrame && tc.seconds == 0 && tc.frames < 2 && tc.minutes % 10 != 0) return -1;
    const int64_t minutes = int64_t(tc.hours) * 60 + tc.minutes;
    const int64_t plain = (minutes * 60 + tc.seconds) * fps + tc.frames;
    // 00:01:00:02 gives 1802 - 2 = 1800, right after 00:00:59:29 at 1799.
    return dropFrame ? plain - 2 * (minutes - minutes / 10) : plain;
}

bool TDVSequenceTracker::startsRecording(const DVFrameMeta& meta)
{
    const uint32_t index = added_;
    if (meta.hasAudio) {
        current_.rate = meta.audio.sampleRate;
        current_.bits = meta.audio.bitsPerSample;
    }
    if (meta.hasWide) current_.wide = meta.wide;
    if (meta.hasSystem) current_.is525 = meta.is525;
    current_.valid = meta.hasAudio && meta.hasWide;

    bool cut = false;
    // A change of picture or sound format; the next date step is not compared.
    if (!first_ && recordingFormat_.valid && current_.valid
        && (recordingFormat_.wide != current_.wide || recordingFormat_.is525 != current_.is525
            || recordingFormat_.rate != current_.rate || recordingFormat_.bits != current_.bits)) {
        cut = true;
        reference_ = false;
        recordingFormat_ = current_;
        recordingStartFrame_ = index;
    }
    const bool dated = meta.hasDatecode;
    bool dateCut = false;
    if (previousDated_ && !dated) {
        dateCut = index > 0;
    } else if (!previousDated_ && dated) {
        // The date's disappearance moved recordingStartFrame_: gone at frame 100, it can come back
        // at 112 without a cut (12 is not past GapFrames), but not at 113.
        dateCut = std::llabs(int64_t(index) - int64_t(recordingStartFrame_)) > int64_t(GapFrames);
        lastDate_ = meta.datecode;
    } else if (previousDated_ && dated) {
        dateCut = reference_ && spanMsecs(std::fabs(meta.datecode - lastDate_)) > spanMsecs(JumpSeconds / 86400);
        lastDate_ = meta.datecode;
        reference_ = true;
    }
    if (dateCut) {
        cut = true;
        recordingFormat_ = current_;
        recordingStartFrame_ = index;
    }
    previousDated_ = dated;
    if (first_) {
        first_ = false;
        recordingFormat_ = current_;
        recordingStartFrame_ = index;
        return true;
    }
    return cut;
}

void TDVSequenceTracker::followTimecode(const DVFrameMeta& meta, bool dropFrame, bool newRecording,
                                        TDVSequenceMarks& marks)
{
    if (meta.hasSystem) is525_ = meta.is525;
    // The last timecode and its index stay, so the next timecode is measured over all the frames
    // in between.
    if (!meta.hasTimecode) return;
    const int fps = is525_ ? 30 : 25;
    const bool df = dropFrame && is525_;
    const int64_t now = DVTimecodeFrames(meta.timecode, fps, df);
    if (now < 0) {
        // Digits that are no timecode: nothing to follow from here.
        marks.timecodeBreak = !newRecording;
        hasLastTimecode_ = false;
        return;
    }
    if (hasLastTimecode_ && !newRecording) {
        const int64_t day = dayFrames(fps, df);
        // At 25 frames a second, 23:59:59:24 to 00:00:00:00 is -2159999, which becomes 1 once the
        // day's 2160000 frames are added.
        int64_t step = (now - lastTimecodeFrame_) % day;
        if (step < 0) step += day;
        if (step > day / 2) step -= day; // across midnight either way
        const int64_t elapsed = int64_t(added_) - int64_t(lastTimecodeIndex_);
        if (step == elapsed) {
            // follows
        } else if (step == 0) {
            marks.timecodeRepeated = true;
        } else if (step > elapsed && step - elapsed <= int64_t(JumpSeconds) * fps) {
            // From 1000 to 1004 over one frame, 4 - 1 = 3 frames were dropped.
            marks.droppedBefore = uint32_t(step - elapsed);
        } else {
            marks.timecodeBreak = true;
        }
    }
    // The base moves on even after a break or a new recording, so the frames that follow are not
    // marked for the same discontinuity.
    hasLastTimecode_ = true;
    lastTimecodeFrame_ = now;
    lastTimecodeIndex_ = added_;
}

void TDVSequenceTracker::Add(const DVFrameMeta& meta, bool dropFrame)
{
    TDVSequenceMarks marks;
    marks.frame = added_;
    marks.recordingStart = startsRecording(meta);
    followTimecode(meta, dropFrame, marks.recordingStart, marks);
    // Both calls above take added_ as this frame's index, so it advances only after them.
    ++added_;

    // The run's marks can still be changed: final_ stops short of them until the run passes
    // GapFrames, so Take() has not removed them.
    if (meta.hasDatecode) {
        // A short undated run ends between dated frames: its frames lack their date.
        if (datedSeen_ && undatedRun_ > 0 && undatedRun_ <= GapFrames)
            for (size_t i = pending_.size() - undatedRun_; i < pending_.size(); ++i) pending_[i].dateMissing = true;
        datedSeen_ = true;
        undatedRun_ = 0;
        pending_.push_back(marks);
        final_ = pending_.size();
        return;
    }
    pending_.push_back(marks);
    if (datedSeen_) ++undatedRun_;
    // Before any date, or in a run too long to be a gap: an undated recording, nothing missing.
    if (!datedSeen_ || undatedRun_ > GapFrames) final_ = pending_.size();
}

// A short undated run at the end is released without dateMissing, as no dated frame closed it.
void TDVSequenceTracker::Finish() { final_ = pending_.size(); }

bool TDVSequenceTracker::Take(TDVSequenceMarks& marks)
{
    if (final_ == 0) return false;
    marks = pending_.front();
    pending_.pop_front();
    --final_;
    return true;
}

} // namespace kalvio
