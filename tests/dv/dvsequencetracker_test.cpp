// The sequence of a capture's frames: frames dropped (a timecode skipping ahead inside a
// recording), repeated timecodes, timecodes breaking off, and short undated runs between dated
// frames, found exactly where the clip generator put them; recordings broken where the datecode
// scene detector cuts its scenes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "analysis/datecodedetector.h"
#include "dv/dvdamage.h"
#include "dv/dvframemeta.h"
#include "dv/dvsequencetracker.h"
#include "dvclip.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

// The packs of frame i of a clip in a frame of the clip's size (no picture: packs are all the
// tracker reads), with the header byte of its system and a video source control pack for the
// aspect, as an encoder writes them.
std::vector<uint8_t> PackedFrame(const ClipSpec& clipSpec, uint32_t i)
{
    // The buffer size stands for the system from here on: Track passes frame.size() to
    // DVSequenceCount to learn how many sequences to decode. It starts zeroed, and StampClipFrame
    // runs last, so whatever it stamps wins over the header byte and control pack set here.
    std::vector<uint8_t> frame(clipSpec.pal ? DV_FRAME_SIZE_625 : DV_FRAME_SIZE_525, 0);
    for (int s = 0; s < (clipSpec.pal ? 12 : 10); ++s) {
        uint8_t* sequence = frame.data() + size_t(s) * DV_SEQUENCE_SIZE;
        // The two values differ only in the top bit, which tells the 625-line system from the
        // 525-line one.
        sequence[3] = clipSpec.pal ? 0xBF : 0x3F;
        const uint8_t control[5] = {DV_PACK_VAUX_SOURCE_CONTROL, 0xFF, 0xF8, 0xFC, 0xFF};
        std::memcpy(sequence + DVVauxPackOffset(3, 1), control, 5);
    }
    StampClipFrame(frame, clipSpec, i);
    return frame;
}

// What a run of the tracker reported, as frame numbers. The sets compare without regard to order
// or duplicates, while drops keeps the order of arrival together with the number of frames lost
// just before each one.
struct Marks {
    std::set<uint32_t> starts, repeats, breaks, missing;
    std::vector<std::pair<uint32_t, uint32_t>> drops; // frame, count
};

// Runs a whole clip through a fresh tracker. The optional change edits the raw bytes of a frame
// after its packs are written and before they are decoded, so a test can produce frames the
// generator would not.
Marks Track(const ClipSpec& clipSpec, const std::function<void(std::vector<uint8_t>&, uint32_t)>& change = {})
{
    TDVSequenceTracker tracker;
    Marks m;
    // Empties the tracker. One Add may release no marks at all, or several together once an
    // undated run is settled, hence the loop rather than a single Take. A frame with nothing to
    // report also yields a mark, and it leaves the sets untouched.
    auto take = [&] {
        TDVSequenceMarks marks;
        while (tracker.Take(marks)) {
            if (marks.recordingStart) m.starts.insert(marks.frame);
            if (marks.timecodeRepeated) m.repeats.insert(marks.frame);
            if (marks.timecodeBreak) m.breaks.insert(marks.frame);
            if (marks.dateMissing) m.missing.insert(marks.frame);
            if (marks.droppedBefore) m.drops.push_back({marks.frame, marks.droppedBefore});
        }
    };
    for (uint32_t i = 0; i < clipSpec.frames; ++i) {
        std::vector<uint8_t> frame = PackedFrame(clipSpec, i);
        if (change) change(frame, i);
        const int n = DVSequenceCount(frame.size());
        // Reset for each frame, because DecodeTimecodeDropFrame leaves the flag as it was when the
        // frame has no timecode pack; otherwise the value of an earlier frame would carry over.
        bool df = false;
        DecodeTimecodeDropFrame(frame.data(), n, df);
        tracker.Add(DecodeFrameMeta(frame.data(), n), df);
        take();
    }
    // Frames may still be held back when the clip ends, as in a clip undated to its end, whose
    // start at frame 35 is expected too. Finish releases them and the second take collects them.
    tracker.Finish();
    take();
    return m;
}

// Half open, like the noDate spans of a clip: Range(30, 33) gives 30, 31 and 32, matching {30,
// 33}.
std::set<uint32_t> Range(uint32_t first, uint32_t end)
{
    std::set<uint32_t> s;
    for (uint32_t i = first; i < end; ++i) s.insert(i);
    return s;
}

QDateTime At(int h, int m, int s) { return QDateTime(QDate(2024, 7, 8), QTime(h, m, s)); }

// Clears the drop-frame flag of every timecode pack.
void ClearDropFrameFlag(std::vector<uint8_t>& frame, uint32_t)
{
    for (int s = 0; s < DVSequenceCount(frame.size()); ++s)
        for (int b = 1; b <= 2; ++b)
            for (int k = 0; k < 6; ++k) {
                // Blocks 1 and 2 of a sequence are searched, six packs in each. Every copy of the
                // timecode has to change, or the decoder could still find one with the flag set.
                uint8_t* p = frame.data() + size_t(s) * DV_SEQUENCE_SIZE + DVSubcodePackOffset(b, k);
                // Bit 0x40 of the first data byte is the flag, and the digits of the frame number
                // share that byte. Frame 29 with the flag is 0x69; masking with 0xBF leaves 0x29.
                if (p[0] == DV_PACK_TIMECODE) p[1] &= 0xBF;
            }
}

} // namespace

// A label turns into a running frame count, or -1 when no such label exists. In drop-frame
// numbering two labels go in every minute but each tenth: ten minutes are 18000 - 9 * 2 = 17982
// frames, and the last label of a day is 2592000 - 1296 * 2 - 1 = 2589407.
TEST(DVSequenceTracker, TimecodeAsFrameCount)
{
    const struct {
        TDVTimecode tc;
        int fps;
        bool df;
        int64_t frames;
    } cases[] = {
        {{0, 0, 0, 0}, 25, false, 0},
        {{1, 2, 3, 4}, 25, false, ((62 * 60) + 3) * 25 + 4},
        {{0, 0, 59, 29}, 30, true, 1799},
        {{0, 1, 0, 2}, 30, true, 1800},   // labels 00 and 01 skipped
        {{0, 1, 0, 0}, 30, true, -1},     // a skipped label
        {{0, 10, 0, 0}, 30, true, 17982}, // every tenth minute keeps them
        {{0, 1, 0, 0}, 30, false, 1800},
        {{0, 1, 0, 0}, 25, true, 1500}, // the flag means nothing at 25 frames a second
        {{0, 0, 0, 25}, 25, false, -1},
        {{0, 0, 60, 0}, 30, false, -1},
        {{24, 0, 0, 0}, 25, false, -1},
        {{23, 59, 59, 29}, 30, true, 2589407},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DVTimecodeFrames(c.tc, c.fps, c.df), c.frames)
            << int(c.tc.hours) << ":" << int(c.tc.minutes) << ":" << int(c.tc.seconds) << ":" << int(c.tc.frames)
            << (c.df ? " DF" : "");
}

// Each row names only the marks it expects; members left out of expected stay empty, so an extra
// mark of another kind fails the row as well. In the row without the flag, frame 29 is
// 00:00:59:29, or 1799, and frame 30 is 00:01:00:02, or 1802 in plain numbering: a step of 3 where
// 1 is due, hence two frames dropped before frame 30.
TEST(DVSequenceTracker, MarksWhereTheClipHasThem)
{
    const struct Case {
        const char* name;
        ClipSpec clipSpec;
        std::function<void(std::vector<uint8_t>&, uint32_t)> change;
        Marks expected;
    } cases[] = {
        {"clean PAL", {.frames = 100}, {}, {.starts = {0}}},
        {"clean NTSC", {.pal = false, .frames = 100}, {}, {.starts = {0}}},
        {"two frames dropped, then one timecode repeated",
         {.frames = 100, .timecodeSkips = {{40, 2}, {60, -1}}},
         {},
         {.starts = {0}, .repeats = {60}, .drops = {{40, 2}}}},
        {"a skip at a new recording is no drop",
         {.frames = 100, .jumps = {{50, At(21, 0, 0)}}, .timecodeSkips = {{50, 3}}},
         {},
         {.starts = {0, 50}}},
        {"a skip of eight seconds breaks off",
         {.frames = 100, .timecodeSkips = {{40, 200}}},
         {},
         {.starts = {0}, .breaks = {40}}},
        {"a timecode going back breaks off",
         {.frames = 100, .timecodeSkips = {{40, -5}}},
         {},
         {.starts = {0}, .breaks = {40}}},
        {"NTSC drop-frame timecode across a minute",
         {.pal = false, .frames = 60, .timecodeStart = {0, 0, 59, 0}, .dropFrameTimecode = true},
         {},
         {.starts = {0}}},
        {"NTSC drop-frame timecode across a tenth minute",
         {.pal = false, .frames = 60, .timecodeStart = {0, 9, 59, 0}, .dropFrameTimecode = true},
         {},
         {.starts = {0}}},
        {"NTSC plain timecode across a minute",
         {.pal = false, .frames = 60, .timecodeStart = {0, 0, 59, 0}},
         {},
         {.starts = {0}}},
        // The labels skip as drop-frame numbering does, but the flag says plain numbering: the
        // two labels are frames missing.
        {"NTSC drop-frame labels without the flag",
         {.pal = false, .frames = 60, .timecodeStart = {0, 0, 59, 0}, .dropFrameTimecode = true},
         &ClearDropFrameFlag,
         {.starts = {0}, .drops = {{30, 2}}}},
        {"a drop in drop-frame timecode",
         {.pal = false,
          .frames = 60,
          .timecodeStart = {0, 0, 59, 0},
          .timecodeSkips = {{45, 1}},
          .dropFrameTimecode = true},
         {},
         {.starts = {0}, .drops = {{45, 1}}}},
        // The detector cuts at the first undated frame and not when the dates come back within
        // twelve frames.
        {"three undated frames between dated ones",
         {.frames = 60, .noDate = {{30, 33}}},
         {},
         {.starts = {0, 30}, .missing = Range(30, 33)}},
        {"twelve undated frames between dated ones",
         {.frames = 60, .noDate = {{30, 42}}},
         {},
         {.starts = {0, 30}, .missing = Range(30, 42)}},
        {"twenty undated frames: an undated recording",
         {.frames = 80, .noDate = {{30, 50}}},
         {},
         {.starts = {0, 30, 50}}},
        {"undated from the start", {.frames = 40, .noDate = {{0, 6}}}, {}, {.starts = {0}}},
        {"undated to the end", {.frames = 40, .noDate = {{35, 40}}}, {}, {.starts = {0, 35}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Marks m = Track(c.clipSpec, c.change);
        EXPECT_EQ(m.starts, c.expected.starts);
        EXPECT_EQ(m.repeats, c.expected.repeats);
        EXPECT_EQ(m.breaks, c.expected.breaks);
        EXPECT_EQ(m.missing, c.expected.missing);
        EXPECT_EQ(m.drops, c.expected.drops);
    }
}

// Thirty undated frames are more than the tracker needs to wait for, so it must settle the run
// while it is still going on and not hold its frames until the dates return at 40.
TEST(DVSequenceTracker, MarksComeOutInOrderAndNotLaterThanTheGap)
{
    ClipSpec clipSpec;
    clipSpec.frames = 60;
    clipSpec.noDate = {{10, 40}};
    TDVSequenceTracker tracker;
    uint32_t next = 0;
    for (uint32_t i = 0; i < clipSpec.frames; ++i) {
        const std::vector<uint8_t> frame = PackedFrame(clipSpec, i);
        tracker.Add(DecodeFrameMeta(frame.data(), 12), false);
        TDVSequenceMarks marks;
        while (tracker.Take(marks)) EXPECT_EQ(marks.frame, next++);
        // Frames added less marks received is the number held back. The subtraction is unsigned,
        // so a mark handed out ahead of its frame would wrap to a huge value and fail here too.
        EXPECT_LE(i + 1 - next, TDVSequenceTracker::GapFrames + 1) << "frame " << i;
    }
    tracker.Finish();
    TDVSequenceMarks marks;
    while (tracker.Take(marks)) EXPECT_EQ(marks.frame, next++);
    // Every frame gets exactly one mark, whether or not anything happened at it.
    EXPECT_EQ(next, clipSpec.frames);
}

TEST(DVSequenceTracker, RecordingsAreTheDetectorsScenes)
{
    // The same frames through the datecode scene detector: its cuts are the tracker's
    // recording starts.
    const ClipSpec specs[] = {
        {.frames = 200,
         .jumps = {{40, At(20, 0, 0)}, {60, At(20, 0, 4)}, {90, At(19, 59, 50)}},
         .noDate = {{100, 105}, {120, 140}, {150, 163}},
         .aspect = {{170, true}, {185, false}}},
        {.pal = false, .audioRate = 32000, .frames = 120, .noDate = {{0, 20}}, .aspect = {{50, true}}},
    };
    for (const ClipSpec& clipSpec : specs) {
        Tdv_sceneDetect detector;
        // Frame 0 is put in by hand since the tracker counts the first frame as a recording start,
        // while the callback is relied on only for the cuts after it.
        std::set<uint32_t> cuts = {0};
        // Set just before stop(), so that a scene reported while the detector closes down is not
        // taken for a cut.
        bool stopping = false;
        detector.OnScene = [&](const TDVFrameInfo&, const TDVFrameInfo& current) {
            if (!stopping) cuts.insert(current.frameNumber);
        };
        detector.start(clipSpec.pal ? DV_FRAME_DURATION_625 : DV_FRAME_DURATION_525);
        for (uint32_t i = 0; i < clipSpec.frames; ++i) {
            const std::vector<uint8_t> frame = PackedFrame(clipSpec, i);
            detector.processSample(frame.data(), frame.size());
        }
        stopping = true;
        detector.stop();
        // Keeps the comparison below from passing on clips that hardly cut: the second clip should
        // give at least 0, 20 where its dates begin, and 50 where its aspect changes.
        EXPECT_GE(cuts.size(), 3u);
        EXPECT_EQ(Track(clipSpec).starts, cuts);
    }
}
