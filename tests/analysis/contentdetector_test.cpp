// Content scene detector: sampling positions, thresholds, history and the bottom-up mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

#include "analysis/contentdetector.h"

using namespace kalvio;

namespace {

class ContenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        detector.ResetHistoryForTests();
        detector.OnCut = [this](int32_t f) { cuts.push_back(f); };
    }
    TSceneDetectContenu detector;
    std::vector<int32_t> cuts;
};

struct SizeCase {
    size_t bytes;
    int compared; // positions read
    int needed;   // fewest changed positions that make a cut
};

TEST_F(ContenuTest, ComparedPositionsAndCutThresholdFollowPictureSize)
{
    const SizeCase cases[] = {
        {144000, 363, 109},     // points 362, 362 * 0.3 = 108.6
        {1244160, 3134, 940},   // 720 x 576 x 3: points 3133, 939.9
        {397, 1, 1},            // one position, points 1
        {4000000, 10000, 3001}, // bounded at 10000 positions
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::vector<uint8_t> grey(c.bytes, 0), white(c.bytes, 200);
        detector.ResetHistoryForTests();
        cuts.clear();
        EXPECT_EQ(detector.TransformRaw(white.data(), white.size(), 1), c.compared);

        // From a settled black picture, change exactly `needed - 1` then `needed` positions.
        for (int changed : {c.needed - 1, c.needed}) {
            detector.ResetHistoryForTests();
            cuts.clear();
            detector.TransformRaw(grey.data(), grey.size(), 0); // nothing changes: counts stay 0
            std::vector<uint8_t> next = grey;
            for (int k = 0; k < changed; ++k) next[size_t(k) * 397] = 255;
            EXPECT_EQ(detector.TransformRaw(next.data(), next.size(), 7), changed);
            EXPECT_EQ(cuts.size(), changed == c.needed ? 1u : 0u) << changed;
        }
    }
}

TEST_F(ContenuTest, OnlyDifferencesAboveSixteenLevelsCount)
{
    std::vector<uint8_t> a(144000, 100);
    detector.TransformRaw(a.data(), a.size(), 0);
    for (int delta : {16, -16}) {
        std::vector<uint8_t> b(a.size(), uint8_t(100 + delta));
        EXPECT_EQ(detector.TransformRaw(b.data(), b.size(), 1), 0) << delta;
        detector.TransformRaw(a.data(), a.size(), 2);
    }
    std::vector<uint8_t> c(a.size(), 117), d(a.size(), 83);
    EXPECT_EQ(detector.TransformRaw(c.data(), c.size(), 3), 363);
    EXPECT_EQ(detector.TransformRaw(a.data(), a.size(), 4), 363);
    EXPECT_EQ(detector.TransformRaw(d.data(), d.size(), 5), 363);
}

TEST_F(ContenuTest, OneAbruptChangeReportsOnceAndIdenticalPicturesNever)
{
    std::vector<uint8_t> a(144000, 10), b(144000, 240);
    for (int f = 0; f < 5; ++f) detector.TransformRaw(a.data(), a.size(), f);
    detector.TransformRaw(b.data(), b.size(), 5); // cut
    detector.TransformRaw(a.data(), a.size(), 6); // as many changes again: not more than twice
    for (int f = 7; f < 12; ++f) detector.TransformRaw(a.data(), a.size(), f);
    EXPECT_EQ(cuts, (std::vector<int32_t>{5}));

    // A first picture unlike the zero samples of a fresh detector is a cut at frame 0.
    detector.ResetHistoryForTests();
    cuts.clear();
    detector.TransformRaw(b.data(), b.size(), 0);
    EXPECT_EQ(cuts, (std::vector<int32_t>{0}));
}

TEST_F(ContenuTest, CutNeedsMoreThanTwiceEachOfTheLastThreeCounts)
{
    // Counts 200, 0, 0 then 363: 363 <= 400, no cut; three quiet pictures later 363 cuts.
    std::vector<uint8_t> base(144000, 0);
    detector.TransformRaw(base.data(), base.size(), 0);
    std::vector<uint8_t> partial = base;
    for (int k = 0; k < 200; ++k) partial[size_t(k) * 397] = 255;
    detector.TransformRaw(partial.data(), partial.size(), 1); // 200: a cut
    cuts.clear();
    std::vector<uint8_t> inverse(144000, 0);
    for (int k = 0; k < 200; ++k) inverse[size_t(k) * 397] = 0;
    for (int k = 200; k < 363; ++k) inverse[size_t(k) * 397] = 255;
    // From `partial`, every one of the 363 positions changes.
    EXPECT_EQ(detector.TransformRaw(inverse.data(), inverse.size(), 2), 363);
    EXPECT_TRUE(cuts.empty());
    EXPECT_EQ(TSceneDetectContenu::History(), (std::array<int, 3>{363, 200, 0}));
    for (int f = 3; f < 6; ++f) detector.TransformRaw(inverse.data(), inverse.size(), f);
    EXPECT_EQ(detector.TransformRaw(partial.data(), partial.size(), 6), 363);
    EXPECT_EQ(cuts, (std::vector<int32_t>{6}));
}

TEST_F(ContenuTest, StopClosesWithTheLastFrameThenEnds)
{
    std::vector<std::string> calls;
    detector.OnCut = [&](int32_t f) { calls.push_back("cut " + std::to_string(f)); };
    detector.OnEnd = [&] { calls.push_back("end"); };
    std::vector<uint8_t> a(144000, 0);
    for (int f = 0; f < 4; ++f) detector.TransformRaw(a.data(), a.size(), f + 40);
    detector.Stop();
    EXPECT_EQ(calls, (std::vector<std::string>{"cut 43", "end"}));
    // The frame index is the low 32 bits of the position.
    detector.TransformRaw(a.data(), a.size(), (int64_t(1) << 32) + 9);
    EXPECT_EQ(detector.LastFrame(), 9);
}

TEST_F(ContenuTest, HistorySurvivesRuns)
{
    std::vector<uint8_t> a(144000, 0), b(144000, 90);
    detector.TransformRaw(b.data(), b.size(), 0);
    detector.Stop();
    cuts.clear();
    // Next run starts on the same picture: compared with the last one of the run before.
    EXPECT_EQ(detector.TransformRaw(b.data(), b.size(), 0), 0);
    EXPECT_TRUE(cuts.empty());
    // The counts are shared by every detector: a new one still sees 363, 0 before it.
    TSceneDetectContenu other;
    std::vector<int32_t> otherCuts;
    other.OnCut = [&](int32_t f) { otherCuts.push_back(f); };
    EXPECT_EQ(TSceneDetectContenu::History(), (std::array<int, 3>{0, 363, 0}));
    // Its own samples start at zero: `b` differs everywhere, but 363 is not above 2 x 363.
    EXPECT_EQ(other.TransformRaw(b.data(), b.size(), 0), 363);
    EXPECT_TRUE(otherCuts.empty());
}

// A top-down picture with padding in its stride reads the bytes its bottom-up DIB holds.
TEST_F(ContenuTest, TopDownRowsAreReadAsTheBottomUpPicture)
{
    struct Geometry {
        int width, height;
        ptrdiff_t stride;
    };
    for (Geometry g : {Geometry{720, 576, 2160}, Geometry{33, 40, 128}, Geometry{301, 97, 904}}) {
        SCOPED_TRACE(g.width);
        const size_t rowBytes = (size_t(g.width) * 3 + 3) & ~size_t(3);
        const size_t len = TSceneDetectContenu::BottomUpLength(g.width, g.height);
        ASSERT_EQ(len, rowBytes * size_t(g.height));
        std::vector<std::vector<uint8_t>> topDown, bottomUp;
        for (int pic = 0; pic < 3; ++pic) {
            std::vector<uint8_t> td(size_t(g.stride) * size_t(g.height), 0xEE); // stride padding is junk
            std::vector<uint8_t> bu(len, 0);                                    // DIB padding reads as 0
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width * 3; ++x) {
                    // Only the upper third of the picture changes between pictures.
                    const uint8_t v = uint8_t(y < g.height / 3 ? (x * 7 + y * 13 + pic * 101) : (x + y));
                    td[size_t(y) * size_t(g.stride) + size_t(x)] = v;
                    bu[size_t(g.height - 1 - y) * rowBytes + size_t(x)] = v;
                }
            topDown.push_back(std::move(td));
            bottomUp.push_back(std::move(bu));
        }
        std::vector<int> viaRows, viaRaw;
        detector.ResetHistoryForTests();
        for (int pic = 0; pic < 3; ++pic)
            viaRows.push_back(detector.Transform(topDown[pic].data(), g.width, g.height, g.stride, pic));
        detector.ResetHistoryForTests();
        for (int pic = 0; pic < 3; ++pic) viaRaw.push_back(detector.TransformRaw(bottomUp[pic].data(), len, pic));
        EXPECT_EQ(viaRows, viaRaw);
        // The changes sit at the end of the bottom-up buffer: the first positions never change.
        EXPECT_LT(viaRaw[1], int(len / 397 / 2));
        EXPECT_GT(viaRaw[1], 0);
    }
    EXPECT_EQ(detector.Transform(nullptr, 10, 10, 30, 0), -1);
    EXPECT_EQ(detector.Transform(reinterpret_cast<const uint8_t*>("x"), 10, 10, 29, 0), -1);
}

// Planar pictures read as the BGR picture converted from them: the same counts as that BGR
// picture, converted here with the floating-point BT.601 formula, for each chroma layout.
TEST_F(ContenuTest, PlanarPicturesReadAsTheirBgrConversion)
{
    struct Layout {
        const char* name;
        int shiftX, shiftY;
    };
    const int width = 720, height = 576;
    for (Layout l : {Layout{"I420", 1, 1}, Layout{"Y42B", 1, 0}, Layout{"Y41B", 2, 0}}) {
        SCOPED_TRACE(l.name);
        const int cw = (width + (1 << l.shiftX) - 1) >> l.shiftX, ch = height >> l.shiftY;
        const ptrdiff_t strides[3] = {width + 8, cw + 4, cw + 4};
        std::vector<int> planar, bgr;
        for (int pass = 0; pass < 2; ++pass) {
            detector.ResetHistoryForTests();
            for (int pic = 0; pic < 4; ++pic) {
                // Pictures 0–1 alike, then the lower half changes colour (a cut at picture 2).
                std::vector<uint8_t> y(size_t(strides[0]) * height), u(size_t(strides[1]) * ch), v(u.size());
                for (int r = 0; r < height; ++r)
                    for (int x = 0; x < width; ++x)
                        y[size_t(r) * strides[0] + x] =
                            uint8_t(16 + (x * 3 + r * 5) % 200 + (pic >= 2 && r > height / 2 ? 20 : 0));
                for (int r = 0; r < ch; ++r)
                    for (int x = 0; x < cw; ++x) {
                        const bool changed = pic >= 2 && (r << l.shiftY) > height / 2;
                        u[size_t(r) * strides[1] + x] = uint8_t(changed ? 60 : 128 + (x % 40));
                        v[size_t(r) * strides[2] + x] = uint8_t(changed ? 200 : 128 - (r % 40));
                    }
                if (pass == 0) {
                    const uint8_t* planes[3] = {y.data(), u.data(), v.data()};
                    planar.push_back(detector.TransformPlanar(planes, strides, width, height, l.shiftX, l.shiftY, pic));
                } else {
                    std::vector<uint8_t> rows(size_t(width) * 3 * height);
                    for (int r = 0; r < height; ++r)
                        for (int x = 0; x < width; ++x) {
                            const double Y = 1.164 * (y[size_t(r) * strides[0] + x] - 16);
                            const size_t c = size_t(r >> l.shiftY) * size_t(strides[1]) + size_t(x >> l.shiftX);
                            const double U = u[c] - 128.0, V = v[c] - 128.0;
                            uint8_t* p = &rows[(size_t(r) * width + x) * 3];
                            p[0] = uint8_t(std::clamp(std::lround(Y + 2.018 * U), 0L, 255L));
                            p[1] = uint8_t(std::clamp(std::lround(Y - 0.391 * U - 0.813 * V), 0L, 255L));
                            p[2] = uint8_t(std::clamp(std::lround(Y + 1.596 * V), 0L, 255L));
                        }
                    bgr.push_back(detector.Transform(rows.data(), width, height, width * 3, pic));
                }
            }
        }
        ASSERT_EQ(planar.size(), bgr.size());
        for (size_t i = 0; i < planar.size(); ++i) EXPECT_NEAR(planar[i], bgr[i], 3) << "picture " << i;
        EXPECT_EQ(planar[1], 0);
        EXPECT_GT(planar[2], 1000) << "the lower half changed";
    }
}

TEST(ContenuScenes, EachFileIsCutFromItsOwnCutsWhileTheLastCutSurvivesRuns)
{
    using Ranges = std::vector<std::pair<int32_t, int32_t>>;
    // Cuts of successive files in one process (the last of each is the stop's final call at
    // the last frame) and the scenes each file must get.
    const struct {
        const char* what;
        std::vector<int32_t> cuts;
        Ranges scenes;
    } files[] = {
        {"cuts", {0, 50, 120, 199}, {{0, 49}, {50, 119}, {120, 198}}},
        {"first scene from 0, a cut on the final picture closed again", {0, 30, 80, 80}, {{0, 29}, {30, 79}}},
        {"no cut, as long as the file before", {80}, {{0, 79}}},
        {"first cut at the previous file's last cut", {80, 120}, {{0, 79}, {80, 119}}},
        {"no cut, shorter than the last cut", {40}, {{0, 39}}},
        {"one picture", {0}, {}},
    };
    TContenuScenes::ResetLastCutForTests();
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        TContenuScenes scenes;
        Ranges got;
        scenes.OnScene = [&](int32_t s, int32_t e) { got.emplace_back(s, e); };
        for (int32_t f : file.cuts) scenes.Cut(f);
        EXPECT_EQ(got, file.scenes);
        if (file.cuts.back() != 0) EXPECT_EQ(TContenuScenes::LastCut(), file.cuts.back());
    }
}

} // namespace
