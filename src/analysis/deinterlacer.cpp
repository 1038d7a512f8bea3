#include "analysis/deinterlacer.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace kalvio {

namespace {

// The comb test of one pixel (BGR order) against the pixels above and below.
inline bool combed(const uint8_t* above, const uint8_t* pixel, const uint8_t* below)
{
    const int b = pixel[0], g = pixel[1], r = pixel[2];
    const int v =
        3 * (above[2] - r) * (below[2] - r) + 6 * (above[1] - g) * (below[1] - g) + 1 * (above[0] - b) * (below[0] - b);
    return v >= DeinterlaceThreshold;
}

} // namespace

void DeinterlaceFrame(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int width, int height)
{
    if (!src || !dst || width <= 0 || height <= 0) return;
    const size_t rowBytes = size_t(width) * 3;
    if (src != dst || srcStride != dstStride)
        for (int y = 0; y < height; ++y)
            std::memcpy(dst + ptrdiff_t(y) * dstStride, src + ptrdiff_t(y) * srcStride, rowBytes);

    // Only the odd rows above the last one change, and only from the even rows around them, which
    // never change: one row of the comb mask at a time is enough.
    std::vector<uint8_t> comb(size_t(width), 0);
    for (int y = 1; y < height - 1; y += 2) {
        const uint8_t* above = src + ptrdiff_t(y - 1) * srcStride;
        const uint8_t* row = src + ptrdiff_t(y) * srcStride;
        const uint8_t* below = src + ptrdiff_t(y + 1) * srcStride;
        for (int x = 0; x < width; ++x) comb[size_t(x)] = combed(above + 3 * x, row + 3 * x, below + 3 * x);
        uint8_t* out = dst + ptrdiff_t(y) * dstStride;
        for (int x = 0; x < width; ++x) {
            if (!comb[size_t(x)]) continue;
            const bool kept = (x > 0 && comb[size_t(x - 1)]) || (x < width - 1 && comb[size_t(x + 1)]);
            if (!kept) continue; // an isolated combed pixel is noise, not motion
            for (int c = 0; c < 3; ++c) out[3 * x + c] = uint8_t((above[3 * x + c] + below[3 * x + c]) / 2);
        }
    }
}

void DeinterlaceFrame(uint8_t* picture, int stride, int width, int height)
{
    DeinterlaceFrame(picture, stride, picture, stride, width, height);
}

bool Tdv_deinter::Start(int width, int height)
{
    if (width <= 0 || height <= 0) return false;
    width_ = width;
    height_ = height;
    return true;
}

bool Tdv_deinter::Transform(uint8_t* picture, int stride)
{
    if (!picture || width_ <= 0 || stride < width_ * 3) return false;
    DeinterlaceFrame(picture, stride, width_, height_);
    return true;
}

} // namespace kalvio
