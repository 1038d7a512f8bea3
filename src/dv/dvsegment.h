// Re-encoding of single video segments of 25 Mbit/s DV frames: 625/50 in 4:2:0 (PAL camcorders)
// and 525/60 in 4:1:1 (NTSC camcorders). A DV frame is cut into video segments of five
// macroblocks each, coded on their own in five DIF blocks: a picture changed in a small area
// (the burned-in date) needs only the segments of the macroblocks it meets coded again, and
// every other byte of the frame stays the camcorder's.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>

namespace kalvio {

constexpr int DV_SEGMENTS_PER_SEQUENCE = 27;
constexpr int DV_MACROBLOCKS_PER_SEGMENT = 5;

enum class TDVVideoSystem {
    Pal420,  // 720×576, 12 DIF sequences, chroma of half the width and height
    Ntsc411, // 720×480, 10 DIF sequences, chroma of a quarter of the width
};

int DVSequences(TDVVideoSystem system);
int DVPictureHeight(TDVVideoSystem system);

// A 720-pixel-wide picture of the system: luma and the two chroma planes.
struct TDVPicture {
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr; // Cb
    const uint8_t* v = nullptr; // Cr
    int yStride = 0, cStride = 0;
};

// The luma pixels of one macroblock: 16×16 in 4:2:0; 32×8 in 4:1:1 but for the last 16 columns
// of the picture, cut in 16×16 macroblocks.
struct TDVMacroblock {
    int x = 0, y = 0, width = 0, height = 0;
};

// Macroblock m (0..4) of video segment `segment` (0..26) of DIF sequence `sequence`.
TDVMacroblock DVMacroblock(TDVVideoSystem system, int sequence, int segment, int m);
// Byte offset in the frame of the first of the segment's five DIF blocks.
size_t DVSegmentOffset(int sequence, int segment);

// The system of a whole frame whose segments this coder can code, from its header DIF block (the
// first 80 bytes) and its size: false for other frames (the 4:1:1 625/50 of the professional tape
// format, damaged headers, cut frames).
bool DVPatchableFrame(const uint8_t* frame, size_t size, TDVVideoSystem& system);

// Codes the segment's five macroblocks, taken from `picture`, into its five DIF blocks at `dif`
// (5 × 80 bytes); the three ID bytes of each block are kept. Each block with the 8×8 DCT, or the
// 2-4-8 DCT where its two fields differ; quantisation chosen per macroblock so that the segment
// fits its fixed size.
void EncodeDVSegment(TDVVideoSystem system, const TDVPicture& picture, int sequence, int segment, uint8_t* dif);

// True when one of the segment's macroblocks meets the luma rectangle (left, top, width, height).
bool DVSegmentMeetsArea(TDVVideoSystem system, int sequence, int segment, int left, int top, int width, int height);

// Video segments of a frame, in the order they follow each other in it: bit
// sequence × DV_SEGMENTS_PER_SEQUENCE + segment.
using TDVSegmentSet = std::bitset<12 * DV_SEGMENTS_PER_SEQUENCE>;

// The segments of `system` with a macroblock that meets the luma rectangle. The segments are
// decoded on their own, so decoding only these gives their macroblocks the pixels the whole
// frame's decoding gives them, for a fraction of the work.
TDVSegmentSet DVSegmentsMeetingArea(TDVVideoSystem system, int left, int top, int width, int height);

// Codes again every segment of the frame with a macroblock that meets the luma rectangle
// (left, top, width, height), from `picture`. The frame must be of `system` (DVPatchableFrame).
// Returns the number of segments coded.
int ReencodeDVArea(TDVVideoSystem system, uint8_t* frame, const TDVPicture& picture, int left, int top, int width,
                   int height);
// The same for the segments of a set (DVSegmentsMeetingArea's).
int ReencodeDVSegments(TDVVideoSystem system, uint8_t* frame, const TDVPicture& picture, const TDVSegmentSet& segments);

} // namespace kalvio
