// Content scene detector: compares each decoded picture with the one before it at a fixed
// sparse set of byte positions and reports a cut when many of them changed at once, far more
// than in the three pictures before. Pictures are only read, never changed. Plain C++: the
// media element that feeds it pictures is a thin wrapper.
//
// The positions are byte offsets into the picture as a bottom-up 24-bit DIB (blue-green-red,
// rows padded to four bytes) would hold it; Transform receives the picture as top-down BGR rows
// with any stride and reads the byte that bottom-up picture would hold at each offset.
//
// History: the previous samples (per detector) and the counts of the last three pictures and
// the frame of the last cut (process-wide) survive from one run to the next, so the first
// picture of a run is compared with the last picture of the run before. ResetHistoryForTests()
// clears them all.
//
// Threads: Transform runs on the streaming thread, Stop on the thread that stops the pipeline;
// callbacks run there. No lock: one stream at a time. Callbacks are set while no stream runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace kalvio {

class TSceneDetectContenu {
public:
    using TCutCallback = std::function<void(int32_t frameIndex)>;
    using TEndCallback = std::function<void()>;

    static constexpr const char* FilterName = "Brezac SceneContenuDetecter";
    static constexpr const char* ClassId = "{0172F519-B1AC-4EDB-8BAA-98A8CBEA8270}";

    static constexpr int MaxPoints = 10000;   // positions compared at most per picture
    static constexpr size_t PointStep = 397;  // bytes between two positions
    static constexpr int LevelTolerance = 16; // a larger difference counts as a change
    static constexpr double CutShare = 0.3;   // share of changed positions a cut needs

    TSceneDetectContenu();
    TSceneDetectContenu(const TSceneDetectContenu&) = delete;
    TSceneDetectContenu& operator=(const TSceneDetectContenu&) = delete;

    // Called for a cut at a picture, and by Stop with the last picture's index. May be empty.
    TCutCallback OnCut;
    // Called by Stop after the final cut. May be empty.
    TEndCallback OnEnd;

    // Width in pixels, height in rows, stride in bytes between two top-down rows (at least
    // width * 3). Returns the number of changed positions. A null or degenerate picture
    // (no rows, stride too small) is skipped and returns -1.
    int Transform(const uint8_t* rows, int width, int height, ptrdiff_t stride, int64_t frameIndex);
    // The same rule on a planar YUV picture (8-bit planes; chroma sub-sampled by 2^chromaShiftX
    // across and 2^chromaShiftY down, as I420, Y41B or Y42B): each sampled byte is the one the
    // BGR picture converted from it (BT.601, limited range, nearest chroma sample) would hold,
    // computed for the sampled positions only.
    int TransformPlanar(const uint8_t* const planes[3], const ptrdiff_t strides[3], int width, int height,
                        int chromaShiftX, int chromaShiftY, int64_t frameIndex);
    // TransformPlanar in two steps, so that pictures can be sampled on other threads and compared
    // in order: SamplePlanar writes the sampled bytes of the picture (one for each PointStep
    // bytes of its bottom-up length, MaxPoints at most) and returns that length, 0 for a
    // degenerate picture; CompareSamples applies the rule to them.
    static size_t SamplePlanar(const uint8_t* const planes[3], const ptrdiff_t strides[3], int width, int height,
                               int chromaShiftX, int chromaShiftY, uint8_t* samples);
    int CompareSamples(const uint8_t* samples, size_t len, int64_t frameIndex);
    // The same rule on the bytes of a bottom-up picture given as they are (length `size`).
    int TransformRaw(const uint8_t* data, size_t size, int64_t frameIndex);
    // End of a run: the final cut at the last picture seen, then the end callback.
    void Stop();

    // Byte length of the bottom-up picture of that size (rows padded to four bytes).
    static size_t BottomUpLength(int width, int height);
    // Frame index of the last picture seen (the low 32 bits of its position).
    int32_t LastFrame() const { return lastFrame_; }
    // Counts of the last three pictures, newest first (process-wide).
    static std::array<int, 3> History();

    // Clears the previous samples of this detector, the process-wide counts and the last cut.
    void ResetHistoryForTests();

private:
    template <typename ByteAt> int compare(size_t len, ByteAt byteAt, int64_t frameIndex);

    std::array<uint8_t, MaxPoints> previous_{};
    std::array<uint8_t, MaxPoints> current_{};
    int32_t lastFrame_ = 0;
};

// Turns the detector's cuts of one file into scenes: a cut at f > 0 closes the scene that began
// at the file's previous cut (frame 0 for the first), as (previous cut, f - 1); a cut at 0 does
// nothing. Make one per file scanned. A cut at or before the file's previous cut (a cut on the
// final picture, closed again by Stop) reports no scene.
// The frame of the last cut is also kept process-wide and survives runs (LastCut); it never
// decides a scene's bounds, which come from the cuts of the file being scanned only.
class TContenuScenes {
public:
    using TSceneCallback = std::function<void(int32_t start, int32_t end)>;
    TSceneCallback OnScene;

    void Cut(int32_t frameIndex);
    static int32_t LastCut();
    static void ResetLastCutForTests();

private:
    int32_t fileLastCut_ = 0; // frame of this file's previous cut, 0 before the first
};

} // namespace kalvio
