// The DV decoder's pictures (planar 4:2:0 for 625/50, 4:1:1 for 525/60 and DVCPRO 625/50, both
// interlaced) converted to 24-bit BGR with exactly the bytes the video chain's colour converter
// (GStreamer's videoconvert on interleaved pictures of BT.601 limited range) gives them:
//
// - chroma up-sampling on the 8-bit samples, rounded at each step: each row's chroma first
//   horizontally (4:2:0: the samples between two chroma samples at 3/4 and 1/4, (3a+b+2)>>2 and
//   (a+3b+2)>>2; 4:1:1: the four between two at 7/8 … 1/8, (7a+b+4)>>3 …; the first and last
//   pixels keep their sample), then, for 4:2:0, vertically within each field, by groups of four
//   rows s…s+3: rows s and s+2 (one field) take (5a+3c+4)>>3 and (a+7c+4)>>3 of the chroma rows
//   the unpacked rows s and s+2 have, rows s+1 and s+3 (the other field) (7b+d+4)>>3 and
//   (3b+5d+4)>>3; rows past the picture's edge are its edge rows.
//   The converter splits the rows into shares converted apart, and each share starts its groups
//   on its own first row (the first share two rows above the picture): groups that start on a
//   multiple of four hold two rows of the same chroma row per field and leave the chroma as it
//   is, those that start two rows further interpolate it. So the picture's first share is
//   interpolated and the others are not; how many shares there are changes the bytes.
// - the matrix in 16-bit fixed point, centred on 128: with s(x) = the byte x−128 repeated in
//   both halves of a signed 16-bit word and m(a, k) = (a·k) >> 16,
//     R = sat(m(s(Y),298) + m(s(V),409)),  G = sat(m(s(Y),298) + m(s(U),−100) + m(s(V),−208)),
//     B = sat(m(s(Y),298) + m(s(U),516)),  sat: clamped to −128…127, then +128.
#pragma once

#include <cstdint>

namespace kalvio {

// A planar picture as the decoder gives it.
struct TYuvPicture {
    enum TLayout { Chroma420, Chroma411 };
    TLayout layout = Chroma420;
    int width = 0, height = 0;
    const uint8_t* planes[3] = {nullptr, nullptr, nullptr}; // Y, U, V
    int strides[3] = {0, 0, 0};
};

// The number of shares the converter splits a picture of `height` rows into when asked for
// `threads` threads on a machine of `processors` processors: at most one per processor, and
// fewer when a share would have less than 200 rows.
int ConverterShares(int threads, int processors, int height);

class TBgrConverter {
public:
    // False when the picture's size is not one this conversion knows (an empty picture, a width
    // that is not a multiple of the chroma's).
    static bool Supports(TYuvPicture::TLayout layout, int width, int height);
    // Rows [firstRow, endRow) of `picture`, split into `shares` as the converter splits it, into
    // `bgr` (stride `bgrStride`; row y at bgr + y·bgrStride). Rows may be converted in any order
    // and on several threads at once.
    static void ConvertRows(const TYuvPicture& picture, int shares, uint8_t* bgr, int bgrStride, int firstRow,
                            int endRow);
    // The matrix alone: `count` pixels of full-resolution Y, U and V into BGR.
    static void ConvertPixels(const uint8_t* y, const uint8_t* u, const uint8_t* v, int count, uint8_t* bgr);
};

} // namespace kalvio
