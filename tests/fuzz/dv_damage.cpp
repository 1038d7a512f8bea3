// The damage of DV frames and the sequence of their packs: the input cut into frames (each
// completed with zeros to the size of its system), every frame's blocks counted and its packs
// followed by the sequence tracker.
#include "fuzzsupport.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dv/dvdamage.h"
#include "dv/dvframemeta.h"
#include "dv/dvsequencetracker.h"

using namespace kalvio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TDVSequenceTracker tracker;
    uint32_t added = 0, taken = 0;
    const auto take = [&] {
        TDVSequenceMarks marks;
        while (tracker.Take(marks)) {
            KALVIO_FUZZ_CHECK(marks.frame == taken);
            ++taken;
        }
        KALVIO_FUZZ_CHECK(added - taken <= TDVSequenceTracker::GapFrames + 1);
    };
    // The first byte chooses the system; the frames are cut short so that a small input makes many.
    const bool pal = size > 0 && (data[0] & 1);
    const size_t frameSize = pal ? DV_FRAME_SIZE_625 : DV_FRAME_SIZE_525;
    const size_t chunk = 997;
    std::vector<uint8_t> frame(frameSize);
    for (size_t at = 0; at < size; at += chunk) {
        std::fill(frame.begin(), frame.end(), 0);
        const size_t part = std::min(chunk, size - at);
        // Into the head of each sequence (header, subcode, VAUX, audio), where the packs are.
        for (int s = 0; s < (pal ? 12 : 10); ++s)
            std::memcpy(frame.data() + size_t(s) * DV_SEQUENCE_SIZE, data + at, part);
        TDVFrameDamage d;
        KALVIO_FUZZ_CHECK(AnalyseDVFrameDamage(frame.data(), frame.size(), d));
        uint32_t blocks = 0;
        for (uint32_t v : d.sta) blocks += v;
        KALVIO_FUZZ_CHECK(blocks == uint32_t(d.sequences) * DV_VIDEO_BLOCKS_PER_SEQUENCE);
        KALVIO_FUZZ_CHECK(d.audioErrors <= uint32_t(d.sequences) * 9 * 48);
        const int n = DVSequenceCount(frame.size());
        bool dropFrame = false;
        DecodeTimecodeDropFrame(frame.data(), n, dropFrame);
        tracker.Add(DecodeFrameMeta(frame.data(), n), dropFrame);
        ++added;
        take();
    }
    tracker.Finish();
    take();
    KALVIO_FUZZ_CHECK(taken == added);
    return 0;
}
