/*
 * Samples bytes at fixed steps through a picture, compares them with the bytes kept from the
 * picture before, and decides from the number of changes whether a cut happened. Top-down BGR
 * rows, raw bottom-up bytes and planar samples all end in compare(), which differs between them
 * only in how the byte at an offset is fetched. Each comparison replaces the kept samples and
 * shifts the shared counts, so pictures must arrive in display order. The scene builder at the end
 * turns increasing cut frames into closed ranges.
 */
#include "analysis/contentdetector.h"

#include <algorithm>
#include <cstdlib>

namespace kalvio {

namespace {

// Counts of the last three pictures, newest first, shared by every detector of the process.
std::array<int, 3> g_history{0, 0, 0};
int32_t g_lastCut = 0;

} // namespace

TSceneDetectContenu::TSceneDetectContenu() = default;

size_t TSceneDetectContenu::BottomUpLength(int width, int height)
{
    if (width <= 0 || height <= 0) return 0;
    // Rounds up to a multiple of four: 5 pixels take 15 bytes, padded to 16.
    const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    return rowBytes * size_t(height);
}

std::array<int, 3> TSceneDetectContenu::History() { return g_history; }

// An empty picture counts zero changes yet still updates the last frame and shifts the history.
// After a shorter picture, the positions beyond its end keep their older samples.
template <typename ByteAt> int TSceneDetectContenu::compare(size_t len, ByteAt byteAt, int64_t frameIndex)
{
    lastFrame_ = int32_t(uint32_t(uint64_t(frameIndex)));
    const size_t points = std::min<size_t>(len / PointStep, MaxPoints);
    int count = 0;
    for (size_t k = 0; k * PointStep < len && k < size_t(MaxPoints); ++k) {
        const uint8_t b = byteAt(k * PointStep);
        current_[k] = b;
        if (std::abs(int(b) - int(previous_[k])) > LevelTolerance) ++count;
        previous_[k] = b;
    }
    // A 720x576 picture has 1244160 bytes, so 3133 points, and needs at least 940 changes.
    // Doubling each of the three earlier counts as well keeps steady motion from reading as a run
    // of cuts.
    const bool cut = double(count) > double(points) * CutShare && count > 2 * g_history[0] && count > 2 * g_history[1]
                     && count > 2 * g_history[2];
    // Shifted only after the decision, so a picture is never weighed against its own count.
    g_history[2] = g_history[1];
    g_history[1] = g_history[0];
    g_history[0] = count;
    if (cut && OnCut) OnCut(lastFrame_);
    return count;
}

int TSceneDetectContenu::Transform(const uint8_t* rows, int width, int height, ptrdiff_t stride, int64_t frameIndex)
{
    // Rejected before compare(), so samples, history and last frame stay untouched.
    if (!rows || width <= 0 || height <= 0 || stride < ptrdiff_t(width) * 3) return -1;
    const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    const size_t pixelBytes = size_t(width) * 3;
    return compare(
        BottomUpLength(width, height),
        [&](size_t offset) -> uint8_t {
            // Row r of the bottom-up picture is row height - 1 - r from the top;
            // the padding at the end of a bottom-up row reads as zero.
            const size_t r = offset / rowBytes;
            const size_t column = offset % rowBytes;
            if (column >= pixelBytes) return 0;
            return rows[ptrdiff_t(height - 1 - int(r)) * stride + ptrdiff_t(column)];
        },
        frameIndex);
}

namespace {

uint8_t Clamp255(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// One byte (0 blue, 1 green, 2 red) of the BGR pixel of a BT.601 limited-range YUV sample.
uint8_t BgrByteOf(int y, int u, int v, size_t channel)
{
    // Fixed point scaled by 256, with 128 added for rounding: with neutral chroma, y = 16 gives 0
    // and y = 235 gives 65390 >> 8 = 255.
    const int c = 298 * (y - 16) + 128, d = u - 128, e = v - 128;
    switch (channel) {
    case 0: return Clamp255((c + 516 * d) >> 8);
    case 1: return Clamp255((c - 100 * d - 208 * e) >> 8);
    default: return Clamp255((c + 409 * e) >> 8);
    }
}

} // namespace

size_t TSceneDetectContenu::SamplePlanar(const uint8_t* const planes[3], const ptrdiff_t strides[3], int width,
                                         int height, int chromaShiftX, int chromaShiftY, uint8_t* samples)
{
    // Chroma widths round up, so an odd width still has a sample for its last pixel: 5 pixels at
    // shift 1 need 3.
    if (!planes || !strides || !planes[0] || !planes[1] || !planes[2] || width <= 0 || height <= 0 || strides[0] < width
        || chromaShiftX < 0 || chromaShiftX > 2 || chromaShiftY < 0 || chromaShiftY > 1
        || strides[1] < ((width + (1 << chromaShiftX) - 1) >> chromaShiftX)
        || strides[2] < ((width + (1 << chromaShiftX) - 1) >> chromaShiftX))
        return 0;
    const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    const size_t pixelBytes = size_t(width) * 3;
    const size_t len = BottomUpLength(width, height);
    // Same bounds as the loop in compare(), so samples[k] is the byte at offset k * PointStep.
    for (size_t k = 0; k * PointStep < len && k < size_t(MaxPoints); ++k) {
        const size_t offset = k * PointStep;
        const size_t r = offset / rowBytes;
        const size_t column = offset % rowBytes;
        if (column >= pixelBytes) {
            samples[k] = 0;
            continue;
        }
        // Offset 397 in a 720-pixel-wide picture falls on the bottom row, pixel 132, channel 1
        // (green).
        const int row = height - 1 - int(r), x = int(column / 3);
        const int cy = row >> chromaShiftY, cx = x >> chromaShiftX;
        samples[k] = BgrByteOf(planes[0][ptrdiff_t(row) * strides[0] + x], planes[1][ptrdiff_t(cy) * strides[1] + cx],
                               planes[2][ptrdiff_t(cy) * strides[2] + cx], column % 3);
    }
    return len;
}

int TSceneDetectContenu::TransformPlanar(const uint8_t* const planes[3], const ptrdiff_t strides[3], int width,
                                         int height, int chromaShiftX, int chromaShiftY, int64_t frameIndex)
{
    std::array<uint8_t, MaxPoints> samples;
    const size_t len = SamplePlanar(planes, strides, width, height, chromaShiftX, chromaShiftY, samples.data());
    if (len == 0) return -1;
    return CompareSamples(samples.data(), len, frameIndex);
}

int TSceneDetectContenu::CompareSamples(const uint8_t* samples, size_t len, int64_t frameIndex)
{
    if (!samples) len = 0;
    // compare() asks only for multiples of PointStep, so the division gives back the sample's
    // index.
    return compare(
        len, [&](size_t offset) { return samples[offset / PointStep]; }, frameIndex);
}

int TSceneDetectContenu::TransformRaw(const uint8_t* data, size_t size, int64_t frameIndex)
{
    if (!data) size = 0;
    return compare(
        size, [&](size_t offset) { return data[offset]; }, frameIndex);
}

void TSceneDetectContenu::Stop()
{
    if (OnCut) OnCut(lastFrame_);
    if (OnEnd) OnEnd();
}

void TSceneDetectContenu::ResetHistoryForTests()
{
    previous_.fill(0);
    current_.fill(0);
    lastFrame_ = 0;
    g_history = {0, 0, 0};
    g_lastCut = 0;
}

// Cuts at 100 and 250 report (0, 99) and (100, 249); a second 250 reports nothing, though the
// process-wide value is still written.
void TContenuScenes::Cut(int32_t frameIndex)
{
    if (frameIndex == 0) return;
    g_lastCut = frameIndex;
    if (frameIndex <= fileLastCut_) return;
    const int32_t start = fileLastCut_;
    fileLastCut_ = frameIndex;
    if (OnScene) OnScene(start, frameIndex - 1);
}

int32_t TContenuScenes::LastCut() { return g_lastCut; }

void TContenuScenes::ResetLastCutForTests() { g_lastCut = 0; }

} // namespace kalvio
