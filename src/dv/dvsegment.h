// Re-encoding of single video segments of 625/50 DV frames (PAL, 4:2:0, 720×576). A DV frame
// is cut into video segments of five macroblocks each, coded on their own in five DIF blocks:
// a picture changed in a small area (the burned-in date) needs only the segments of the
// macroblocks it meets coded again, and every other byte of the frame stays the camcorder's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kalvio {

constexpr int DV_SEGMENTS_PER_SEQUENCE = 27;
constexpr int DV_MACROBLOCKS_PER_SEGMENT = 5;

// A 720×576 picture in 4:2:0: luma and the two chroma planes of half the width and height.
struct TDVPicture420 {
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr; // Cb
    const uint8_t* v = nullptr; // Cr
    int yStride = 0, cStride = 0;
};

// Luma position (top-left, 16×16 pixels) of macroblock m (0..4) of video segment `segment`
// (0..26) of DIF sequence `sequence` (0..11).
void DVMacroblockPosition625(int sequence, int segment, int m, int& x, int& y);
// Byte offset in the frame of the first of the segment's five DIF blocks.
size_t DVSegmentOffset(int sequence, int segment);

// True for a whole 625/50 frame whose video is coded in 4:2:0 (the DV of PAL camcorders; not
// the 4:1:1 of the other 25 Mbit/s tape formats).
bool IsDV625Frame420(const uint8_t* frame, size_t size);

// Codes the segment's five macroblocks, taken from `picture`, into its five DIF blocks at `dif`
// (5 × 80 bytes); the three ID bytes of each block are kept. Each block with the 8×8 DCT, or the
// 2-4-8 DCT where its two fields differ; quantisation chosen per macroblock so that the segment
// fits its fixed size.
void EncodeDVSegment625(const TDVPicture420& picture, int sequence, int segment, uint8_t* dif);

// Codes again every segment of the frame with a macroblock that meets the luma rectangle
// (left, top, width, height), from `picture`. The frame must satisfy IsDV625Frame420. Returns
// the number of segments coded.
int ReencodeDVArea625(uint8_t* frame, const TDVPicture420& picture, int left, int top, int width, int height);

} // namespace kalvio
