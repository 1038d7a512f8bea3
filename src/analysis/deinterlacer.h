// Motion-adaptive deinterlacing of 24-bit pictures (blue, green, red per pixel, rows from the
// top). The pixels of the odd rows that differ from both the row above and the row below in the
// same direction, and have a combed horizontal neighbour, take the mean of those two rows; still
// areas keep their full resolution. Even rows and the last row never change.
//
// Element: kalviodeinterlace ("Brezac dv_deinter"), in place on video/x-raw,format=BGR; it owns
// its Tdv_deinter.
#pragma once

#include <cstdint>
#include <vector>

namespace kalvio {

// A pixel of an odd row is combed when
//   3·(ra−r)(rb−r) + 6·(ga−g)(gb−g) + 1·(ba−b)(bb−b) ≥ DeinterlaceThreshold
// with a, b the pixels of the rows above and below.
constexpr int DeinterlaceThreshold = 3001;

// dst := src with the combed pixels of the odd rows replaced by the mean (rounded down) of the
// pixels above and below. Both pictures are width × height, BGR, each with its own stride
// (bytes per row); src and dst may be the same picture (only odd rows are written and only even
// rows are read for the means).
void DeinterlaceFrame(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int width, int height);
// In place.
void DeinterlaceFrame(uint8_t* picture, int stride, int width, int height);

// The deinterlace filter of the NTSC/PAL conversions.
class Tdv_deinter {
public:
    static constexpr const char* FilterName = "Brezac dv_deinter";
    static constexpr const char* ClassId = "{4D5B0165-D80F-4620-BC2D-F9C84F518C84}";

    // Streaming start: the size of every frame that follows. False (nothing changes) for an
    // empty size.
    bool Start(int width, int height);
    // Deinterlaces one frame of the streaming size in place. False when streaming has not
    // started.
    bool Transform(uint8_t* picture, int stride);

    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    int width_ = 0, height_ = 0;
};

} // namespace kalvio
