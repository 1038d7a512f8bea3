/*
 * Folds the findings of single frames, handed over in file order, into running totals for the
 * capture, and lists damaged runs and gaps with their place on the tape.
 */
#include "dv/dvhealth.h"

namespace kalvio {

TDVFramePlace DVFramePlace(const TDVFrameHealth& f)
{
    TDVFramePlace p;
    p.frame = f.frame;
    // Other frames have no decoded fields, so their place is the frame number alone.
    if (!f.isDV) return p;
    p.hasTimecode = f.meta.hasTimecode;
    p.timecode = f.meta.timecode;
    p.hasDatecode = f.meta.hasDatecode;
    p.recDateTime = f.meta.recDateTime;
    return p;
}

void TDVHealthCounter::Add(const TDVFrameHealth& f)
{
    TDVHealth& h = health_;
    if (!f.isDV) {
        ++h.otherFrames;
        inRun_ = false;
        return;
    }
    ++h.frames;
    const TDVFrameDamage& d = f.damage;
    h.damagedBlocks += d.damagedBlocks;
    h.unconcealedBlocks += d.unconcealedBlocks;
    h.audioErrors += d.audioErrors;
    if (d.fullyConcealed) ++h.fullyConcealed;
    if (d.Damaged()) {
        ++h.damagedFrames;
        // The number must follow on directly: damaged frames 7, 8 and 10 give the runs 7 to 8 and
        // 10 to 10.
        if (inRun_ && !h.runs.empty() && h.runs.back().last + 1 == f.frame) {
            h.runs.back().last = f.frame;
        } else {
            h.runs.push_back({DVFramePlace(f), f.frame});
        }
        inRun_ = true;
    } else {
        inRun_ = false;
    }
    const TDVSequenceMarks& m = f.marks;
    // Dropped frames do not end a damaged run.
    if (m.droppedBefore > 0) {
        h.droppedFrames += m.droppedBefore;
        h.drops.push_back({DVFramePlace(f), m.droppedBefore});
    }
    if (m.timecodeRepeated) ++h.repeatedTimecodes;
    if (m.timecodeBreak) ++h.timecodeBreaks;
    if (m.dateMissing) ++h.dateMissing;
}

} // namespace kalvio
