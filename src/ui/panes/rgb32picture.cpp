#include "ui/panes/rgb32picture.h"

#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define KALVIO_HAS_SSSE3_PATH 1
#endif

namespace kalvio {

namespace {

// Consecutive columns of `out` that take consecutive pixels of the picture's row.
struct TRun {
    int x = 0;      // first column of `out`
    int offset = 0; // byte offset of its pixel in the picture's row
    int length = 0;
};

// The opaque 32-bit pixel of the BGR pixel at `p`: from four bytes read at once, the fourth (the
// next pixel's blue) replaced, where the row has a byte after the pixel; else from its three.
inline uint32_t fromFourBytes(const uchar* p)
{
    uint32_t bgrx;
    std::memcpy(&bgrx, p, 4);
    return 0xff000000u | qFromLittleEndian(bgrx);
}
inline uint32_t fromThreeBytes(const uchar* p)
{
    return 0xff000000u | uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// `count` BGR pixels from `s` into `d`, `rowEnd` the end of the picture's row.
void copyPixels(const uchar* s, const uchar* rowEnd, uint32_t* d, int count)
{
    int i = 0;
    for (; i < count && s + 3 * i + 4 <= rowEnd; ++i) d[i] = fromFourBytes(s + 3 * i);
    for (; i < count; ++i) d[i] = fromThreeBytes(s + 3 * i);
}

#ifdef KALVIO_HAS_SSSE3_PATH
// The same, sixteen pixels (48 bytes, read as three 16-byte words) at a time.
__attribute__((target("ssse3"))) void copyPixelsSsse3(const uchar* s, const uchar* rowEnd, uint32_t* d, int count)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    int i = 0;
    for (; i + 16 <= count && s + 3 * i + 48 <= rowEnd; i += 16) {
        const uchar* p = s + 3 * i;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
        auto* q = reinterpret_cast<__m128i*>(d + i);
        _mm_storeu_si128(q, _mm_or_si128(_mm_shuffle_epi8(a, spread), opaque));
        _mm_storeu_si128(q + 1, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(b, a, 12), spread), opaque));
        _mm_storeu_si128(q + 2, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(c, b, 8), spread), opaque));
        _mm_storeu_si128(q + 3, _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(c, 4), spread), opaque));
    }
    copyPixels(s + 3 * i, rowEnd, d + i, count - i);
}
#endif

using TCopy = void (*)(const uchar*, const uchar*, uint32_t*, int);

TCopy pixelCopy()
{
#ifdef KALVIO_HAS_SSSE3_PATH
    if (__builtin_cpu_supports("ssse3")) return copyPixelsSsse3;
#endif
    return copyPixels;
}

} // namespace

void ToRgb32(const QImage& picture, QImage& out, QSize size)
{
    const int w = picture.width(), h = picture.height();
    if (picture.format() != QImage::Format_BGR888) {
        if (size == picture.size())
            out = picture.convertToFormat(QImage::Format_RGB32);
        else
            ToRgb32(picture.convertToFormat(QImage::Format_BGR888), out, size);
        return;
    }
    if (out.size() != size || out.format() != QImage::Format_RGB32 || !out.isDetached())
        out = QImage(size, QImage::Format_RGB32);
    if (out.isNull() || w <= 0 || h <= 0) return;
    const int ow = size.width(), oh = size.height();
    // The picture's column under each column's centre (its byte offset in a row), and the runs of
    // columns that take consecutive pixels.
    std::vector<int> columns(static_cast<size_t>(ow));
    std::vector<TRun> runs;
    for (int x = 0; x < ow; ++x) {
        const int offset = columns[size_t(x)] = 3 * int((2 * int64_t(x) + 1) * w / (2 * int64_t(ow)));
        if (!runs.empty() && runs.back().offset + 3 * runs.back().length == offset)
            ++runs.back().length;
        else
            runs.push_back({x, offset, 1});
    }
    // Long runs (a size near the picture's, or smaller) are copied sixteen pixels at a time;
    // otherwise (a picture enlarged, its pixels repeated) pixel by pixel, those before `tail`
    // having a byte of the row after them.
    const bool longRuns = runs.size() * 16 <= size_t(ow);
    int tail = 0;
    while (tail < ow && columns[size_t(tail)] < 3 * (w - 1)) ++tail;
    static const TCopy copy = pixelCopy();
    for (int y = 0; y < oh; ++y) {
        const uchar* s = picture.constScanLine(int((2 * int64_t(y) + 1) * h / (2 * int64_t(oh))));
        auto* d = reinterpret_cast<uint32_t*>(out.scanLine(y));
        if (longRuns) {
            for (const TRun& run : runs) copy(s + run.offset, s + 3 * w, d + run.x, run.length);
            continue;
        }
        int x = 0;
        for (; x < tail; ++x) d[x] = fromFourBytes(s + columns[size_t(x)]);
        for (; x < ow; ++x) d[x] = fromThreeBytes(s + columns[size_t(x)]);
    }
}

} // namespace kalvio
