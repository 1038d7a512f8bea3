#include "analysis/bgrconverter.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kalvio {

namespace {

// The converter's work on one row: the unpacked chroma rows it reads and the weights of each.
struct TChromaSource {
    int rowA = 0, rowB = 0; // chroma rows of the plane
    int weightA = 8;        // of 8: weightA·a + (8 − weightA)·b
};

// The chroma row a picture row unpacks to: 4:2:0 interlaced, each field its own chroma rows.
int chromaRow420(int row, int height)
{
    row = std::clamp(row, 0, height - 1);
    return ((row & ~3) >> 1) + (row & 1);
}

TChromaSource chromaSource420(int row, int height, int shares)
{
    const int share = (height + shares - 1) / shares;
    const int shareStart = row / share * share;
    // Each share asks for its rows in groups of four from its first row; the first share's first
    // group starts two rows above the picture.
    const int groupsStart = shareStart < 2 ? shareStart - 2 : shareStart;
    const int group = groupsStart + (row - groupsStart) / 4 * 4;
    switch (row - group) {
    case 0: return {chromaRow420(group, height), chromaRow420(group + 2, height), 5};
    case 1: return {chromaRow420(group + 1, height), chromaRow420(group + 3, height), 7};
    case 2: return {chromaRow420(group, height), chromaRow420(group + 2, height), 1};
    default: return {chromaRow420(group + 1, height), chromaRow420(group + 3, height), 3};
    }
}

// One chroma row (`samples`) unpacked to the picture's width and up-sampled horizontally into
// `out`, as the converter does it in place on the unpacked row: 4:2:0 pixel 2j+1 and 2j+2 between
// samples j and j+1, 4:1:1 pixels 4j+2 … 4j+5; the pixels before the first and after the last
// such step keep their sample.
void upsampleRow(const uint8_t* samples, TYuvPicture::TLayout layout, int width, uint8_t* out)
{
    if (layout == TYuvPicture::Chroma420) {
        const int n = width / 2;
        out[0] = samples[0];
        out[width - 1] = samples[n - 1];
        int j = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
        for (; j + 8 < n; j += 8) {
            const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + j)), zero);
            const __m128i b =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + j + 1)), zero);
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(a, b), two);
            const __m128i first = _mm_srli_epi16(_mm_add_epi16(sum, _mm_add_epi16(a, a)), 2);
            const __m128i second = _mm_srli_epi16(_mm_add_epi16(sum, _mm_add_epi16(b, b)), 2);
            const __m128i packed = _mm_packus_epi16(first, second);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * j + 1),
                             _mm_unpacklo_epi8(packed, _mm_srli_si128(packed, 8)));
        }
#endif
        for (; j + 1 < n; ++j) {
            const int a = samples[j], b = samples[j + 1];
            out[2 * j + 1] = uint8_t((3 * a + b + 2) >> 2);
            out[2 * j + 2] = uint8_t((a + 3 * b + 2) >> 2);
        }
    } else {
        const int n = width / 4;
        out[0] = out[1] = samples[0];
        out[width - 2] = out[width - 1] = samples[n - 1];
        for (int j = 0; j + 1 < n; ++j) {
            const int a = samples[j], b = samples[j + 1];
            uint8_t* o = out + 4 * j + 2;
            o[0] = uint8_t((7 * a + b + 4) >> 3);
            o[1] = uint8_t((5 * a + 3 * b + 4) >> 3);
            o[2] = uint8_t((3 * a + 5 * b + 4) >> 3);
            o[3] = uint8_t((a + 7 * b + 4) >> 3);
        }
    }
}

// The byte x − 128 in both halves of a signed 16-bit word.
inline int16_t splat(uint8_t x) { return int16_t(uint16_t((x ^ 0x80u) * 0x101u)); }
// The high half of the signed product.
inline int mulHigh(int16_t a, int16_t k) { return (int32_t(a) * k) >> 16; }
inline uint8_t saturate(int x) { return uint8_t(std::clamp(x, -128, 127) + 128); }

void convertPixel(uint8_t y, uint8_t u, uint8_t v, uint8_t* bgr)
{
    const int wy = mulHigh(splat(y), 298);
    const int16_t wu = splat(u), wv = splat(v);
    bgr[0] = saturate(wy + mulHigh(wu, 516));
    bgr[1] = saturate(wy + mulHigh(wu, -100) + mulHigh(wv, -208));
    bgr[2] = saturate(wy + mulHigh(wv, 409));
}

} // namespace

void TBgrConverter::ConvertPixels(const uint8_t* y, const uint8_t* u, const uint8_t* v, int count, uint8_t* bgr)
{
    int i = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time with the same 16-bit steps (saturating packs for sat); the stores
    // write two bytes past the sixteenth pixel, which the next pixel then covers.
    const __m128i bias = _mm_set1_epi8(char(0x80)), zero = _mm_setzero_si128();
    const __m128i ky = _mm_set1_epi16(298), kbu = _mm_set1_epi16(516), kgu = _mm_set1_epi16(-100),
                  kgv = _mm_set1_epi16(-208), krv = _mm_set1_epi16(409);
    const __m128i low24 = _mm_set1_epi64x(0xFFFFFF), high24 = _mm_set1_epi64x(0xFFFFFF000000);
    const auto store4 = [&](__m128i bgr0, uint8_t* out) {
        // Two pixels of B G R 0 in each 64-bit half made six bytes.
        const __m128i six = _mm_or_si128(_mm_and_si128(bgr0, low24), _mm_and_si128(_mm_srli_epi64(bgr0, 8), high24));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), six);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6), _mm_unpackhi_epi64(six, six));
    };
    for (; i + 16 < count; i += 16) {
        const __m128i ys = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i)), bias);
        const __m128i us = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i)), bias);
        const __m128i vs = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i)), bias);
        __m128i b[2], g[2], r[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i wy = _mm_mulhi_epi16(h ? _mm_unpackhi_epi8(ys, ys) : _mm_unpacklo_epi8(ys, ys), ky);
            const __m128i wu = h ? _mm_unpackhi_epi8(us, us) : _mm_unpacklo_epi8(us, us);
            const __m128i wv = h ? _mm_unpackhi_epi8(vs, vs) : _mm_unpacklo_epi8(vs, vs);
            b[h] = _mm_add_epi16(wy, _mm_mulhi_epi16(wu, kbu));
            g[h] = _mm_add_epi16(_mm_add_epi16(wy, _mm_mulhi_epi16(wu, kgu)), _mm_mulhi_epi16(wv, kgv));
            r[h] = _mm_add_epi16(wy, _mm_mulhi_epi16(wv, krv));
        }
        const __m128i b8 = _mm_xor_si128(_mm_packs_epi16(b[0], b[1]), bias);
        const __m128i g8 = _mm_xor_si128(_mm_packs_epi16(g[0], g[1]), bias);
        const __m128i r8 = _mm_xor_si128(_mm_packs_epi16(r[0], r[1]), bias);
        const __m128i bgLow = _mm_unpacklo_epi8(b8, g8), bgHigh = _mm_unpackhi_epi8(b8, g8);
        const __m128i rLow = _mm_unpacklo_epi8(r8, zero), rHigh = _mm_unpackhi_epi8(r8, zero);
        uint8_t* out = bgr + 3 * i;
        store4(_mm_unpacklo_epi16(bgLow, rLow), out);
        store4(_mm_unpackhi_epi16(bgLow, rLow), out + 12);
        store4(_mm_unpacklo_epi16(bgHigh, rHigh), out + 24);
        store4(_mm_unpackhi_epi16(bgHigh, rHigh), out + 36);
    }
#endif
    for (; i < count; ++i) convertPixel(y[i], u[i], v[i], bgr + 3 * i);
}

int ConverterShares(int threads, int processors, int height)
{
    int shares = threads;
    if (shares <= 0 || shares > processors) shares = processors;
    if (shares > 0 && height / shares < 200) shares = (height + 199) / 200;
    return std::max(shares, 1);
}

bool TBgrConverter::Supports(TYuvPicture::TLayout layout, int width, int height)
{
    const int chromaWidth = layout == TYuvPicture::Chroma420 ? 2 : 4;
    return width > 0 && height > 0 && width % chromaWidth == 0;
}

void TBgrConverter::ConvertRows(const TYuvPicture& picture, int shares, uint8_t* bgr, int bgrStride, int firstRow,
                                int endRow)
{
    const int width = picture.width, height = picture.height;
    shares = std::max(shares, 1);
    firstRow = std::max(firstRow, 0);
    endRow = std::min(endRow, height);
    // The up-sampled U and V of the last four chroma rows read (a group of four rows reads four),
    // and the mixed result.
    constexpr int slots = 4;
    std::vector<uint8_t> scratch(size_t(width) * 2 * (slots + 1));
    int loaded[slots] = {-1, -1, -1, -1};
    int next = 0;
    // `keep`: a row whose slot must stay as it is.
    const auto chroma = [&](int chromaRow, int keep) -> const uint8_t* {
        for (int k = 0; k < slots; ++k)
            if (loaded[k] == chromaRow) return scratch.data() + size_t(k) * 2 * size_t(width);
        if (loaded[next] == keep) next = (next + 1) % slots;
        uint8_t* u = scratch.data() + size_t(next) * 2 * size_t(width);
        upsampleRow(picture.planes[1] + std::ptrdiff_t(chromaRow) * picture.strides[1], picture.layout, width, u);
        upsampleRow(picture.planes[2] + std::ptrdiff_t(chromaRow) * picture.strides[2], picture.layout, width,
                    u + width);
        loaded[next] = chromaRow;
        next = (next + 1) % slots;
        return u;
    };
    uint8_t* mixed = scratch.data() + size_t(slots) * 2 * size_t(width);
    for (int row = firstRow; row < endRow; ++row) {
        const TChromaSource source = picture.layout == TYuvPicture::Chroma420 ? chromaSource420(row, height, shares)
                                                                              : TChromaSource{row, row, 8};
        const uint8_t* uv = chroma(source.rowA, -1);
        if (source.rowB != source.rowA) {
            const uint8_t* a = uv;
            const uint8_t* b = chroma(source.rowB, source.rowA);
            const int wa = source.weightA, wb = 8 - wa;
            for (int i = 0; i < 2 * width; ++i) mixed[i] = uint8_t((wa * a[i] + wb * b[i] + 4) >> 3);
            uv = mixed;
        }
        ConvertPixels(picture.planes[0] + std::ptrdiff_t(row) * picture.strides[0], uv, uv + width, width,
                      bgr + std::ptrdiff_t(row) * bgrStride);
    }
}

} // namespace kalvio
