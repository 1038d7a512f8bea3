// Video segments coded again in 625/50 4:2:0 frames: decoded by ffmpeg, the area drawn shows
// what was drawn, the macroblocks of the other segments decode exactly as before, and no byte
// outside the segments coded again changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "dv/dvcodes.h"
#include "dv/dvsegment.h"
#include "testtools.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

constexpr int W = 720, H = 576;

struct Picture {
    std::vector<uint8_t> y, u, v;
    TDVPicture420 planes() const
    {
        TDVPicture420 p;
        p.y = y.data();
        p.u = u.data();
        p.v = v.data();
        p.yStride = W;
        p.cStride = W / 2;
        return p;
    }
};

struct Rect {
    int left, top, width, height;
    bool meets(int x, int y, int size) const
    {
        return x < left + width && x + size > left && y < top + height && y + size > top;
    }
};

std::vector<uint8_t> readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = f.readAll();
    return std::vector<uint8_t>(data.begin(), data.end());
}

// One PAL DV frame of an ffmpeg test picture.
std::vector<uint8_t> encodeFrame(const QDir& dir, const QString& lavfi)
{
    const QString out = dir.filePath("frame.dv");
    const RunResult r = RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", lavfi, "-frames:v", "1",
                                              "-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-f", "dv", out});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return readAll(out);
}

Picture decode(const QDir& dir, const std::vector<uint8_t>& frame)
{
    const QString in = dir.filePath("decode.dv"), out = dir.filePath("decode.yuv");
    WriteTestFile(dir, "decode.dv", QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size())));
    const RunResult r = RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "dv", "-i", in, "-f", "rawvideo",
                                              "-pix_fmt", "yuv420p", out});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::vector<uint8_t> raw = readAll(out);
    Picture p;
    if (raw.size() != size_t(W * H * 3 / 2)) return p;
    p.y.assign(raw.begin(), raw.begin() + W * H);
    p.u.assign(raw.begin() + W * H, raw.begin() + W * H * 5 / 4);
    p.v.assign(raw.begin() + W * H * 5 / 4, raw.end());
    return p;
}

// Text-like strokes: two-pixel white and black bars, with a coloured stripe in the chroma.
void draw(Picture& p, const Rect& r)
{
    for (int y = r.top; y < r.top + r.height; ++y)
        for (int x = r.left; x < r.left + r.width; ++x) p.y[size_t(y) * W + x] = ((x / 2 + y / 3) & 1) ? 235 : 16;
    for (int y = r.top / 2; y < (r.top + r.height) / 2; ++y)
        for (int x = r.left / 2; x < (r.left + r.width) / 2; ++x) {
            p.u[size_t(y) * W / 2 + x] = 90;
            p.v[size_t(y) * W / 2 + x] = 200;
        }
}

// Luma PSNR over the 16×16 macroblocks for which `pick(x, y)` holds.
template <typename Pick>
double psnr(const Picture& a, const Picture& b, Pick pick)
{
    double sum = 0;
    long n = 0;
    for (int my = 0; my < H; my += 16)
        for (int mx = 0; mx < W; mx += 16) {
            if (!pick(mx, my)) continue;
            for (int y = my; y < my + 16; ++y)
                for (int x = mx; x < mx + 16; ++x) {
                    const double d = double(a.y[size_t(y) * W + x]) - b.y[size_t(y) * W + x];
                    sum += d * d;
                    ++n;
                }
        }
    if (n == 0) return 99;
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(n) / sum);
}

} // namespace

TEST(DVSegment, SegmentsCoverEveryMacroblockOnceAndSitOnVideoBlocks)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::vector<uint8_t> frame = encodeFrame(QDir(tmp.path()), "testsrc2=size=720x576:rate=25");
    ASSERT_EQ(frame.size(), size_t(DV_FRAME_SIZE_625));
    EXPECT_TRUE(IsDV625Frame420(frame.data(), frame.size()));
    EXPECT_FALSE(IsDV625Frame420(frame.data(), frame.size() - 80));

    std::set<std::pair<int, int>> macroblocks;
    std::set<size_t> offsets;
    for (int s = 0; s < 12; ++s)
        for (int seg = 0; seg < DV_SEGMENTS_PER_SEQUENCE; ++seg) {
            const size_t at = DVSegmentOffset(s, seg);
            offsets.insert(at);
            for (int m = 0; m < DV_MACROBLOCKS_PER_SEGMENT; ++m) {
                EXPECT_EQ(frame[at + size_t(m) * DV_BLOCK_SIZE] >> 5, 4) << "video block " << s << "/" << seg << "/" << m;
                int x = -1, y = -1;
                DVMacroblockPosition625(s, seg, m, x, y);
                EXPECT_TRUE(x >= 0 && x + 16 <= W && y >= 0 && y + 16 <= H && x % 16 == 0 && y % 16 == 0);
                macroblocks.insert({x, y});
            }
        }
    EXPECT_EQ(macroblocks.size(), size_t(45 * 36));
    EXPECT_EQ(offsets.size(), size_t(12 * 27));
}

TEST(DVSegment, AreaDrawnDecodesAsDrawnAndTheRestKeepsItsBytes)
{
    struct Case {
        const char* name;
        const char* picture;
        Rect area;
        double drawnPsnr; // least luma PSNR of the area's macroblocks against the drawn picture
    };
    const Case cases[] = {
        {"datecode place, detailed picture", "testsrc2=size=720x576:rate=25", {560, 470, 150, 60}, 35},
        {"noise: segments far over their size", "testsrc2=size=720x576:rate=25,noise=alls=80:allf=u", {0, 0, 200, 100}, 22},
        {"bottom-right macroblock", "testsrc2=size=720x576:rate=25", {704, 560, 16, 16}, 35},
        {"flat picture", "color=c=blue:size=720x576:rate=25", {300, 200, 101, 47}, 35},
    };
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QDir dir(tmp.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> source = encodeFrame(dir, c.picture);
        ASSERT_EQ(source.size(), size_t(DV_FRAME_SIZE_625));
        const Picture before = decode(dir, source);
        ASSERT_FALSE(before.y.empty());
        Picture drawn = before;
        draw(drawn, c.area);

        std::vector<uint8_t> frame = source;
        const int count = ReencodeDVArea625(frame.data(), drawn.planes(), c.area.left, c.area.top, c.area.width,
                                            c.area.height);
        // The segments with a macroblock in the area, and their macroblocks.
        std::set<std::pair<int, int>> coded;
        int expected = 0;
        for (int s = 0; s < 12; ++s)
            for (int seg = 0; seg < DV_SEGMENTS_PER_SEQUENCE; ++seg) {
                int x[5], y[5];
                bool meets = false;
                for (int m = 0; m < 5; ++m) {
                    DVMacroblockPosition625(s, seg, m, x[m], y[m]);
                    meets = meets || c.area.meets(x[m], y[m], 16);
                }
                const size_t at = DVSegmentOffset(s, seg);
                if (meets) {
                    ++expected;
                    for (int m = 0; m < 5; ++m) coded.insert({x[m], y[m]});
                    for (int m = 0; m < 5; ++m) // the DIF block IDs stay
                        EXPECT_EQ(0, std::memcmp(&frame[at + size_t(m) * 80], &source[at + size_t(m) * 80], 3));
                } else {
                    EXPECT_EQ(0, std::memcmp(&frame[at], &source[at], 5 * 80)) << "segment " << s << "/" << seg;
                }
            }
        EXPECT_EQ(count, expected);
        for (size_t b = 0; b < frame.size(); b += 80)
            if ((source[b] >> 5) != 4) {EXPECT_EQ(0, std::memcmp(&frame[b], &source[b], 80)) << "block at " << b;}

        const Picture after = decode(dir, frame);
        ASSERT_FALSE(after.y.empty());
        const auto inArea = [&](int x, int y) { return c.area.meets(x, y, 16); };
        const auto untouched = [&](int x, int y) { return !coded.count({x, y}); };
        const auto codedOutside = [&](int x, int y) { return coded.count({x, y}) && !c.area.meets(x, y, 16); };
        EXPECT_GE(psnr(after, drawn, inArea), c.drawnPsnr);
        EXPECT_EQ(psnr(after, before, untouched), 99) << "macroblocks of other segments decode as before";
        EXPECT_GE(psnr(after, before, codedOutside), c.drawnPsnr) << "the rest of the segments coded again";
        // The chroma drawn, on average over the area (its edges ring a little).
        double errorU = 0, errorV = 0;
        int samples = 0;
        for (int y = c.area.top / 2; y < (c.area.top + c.area.height) / 2; ++y)
            for (int x = c.area.left / 2; x < (c.area.left + c.area.width) / 2; ++x) {
                errorU += std::abs(after.u[size_t(y) * W / 2 + x] - 90);
                errorV += std::abs(after.v[size_t(y) * W / 2 + x] - 200);
                ++samples;
            }
        ASSERT_GT(samples, 0);
        EXPECT_LT(errorU / samples, 6);
        EXPECT_LT(errorV / samples, 6);
    }
}

TEST(DVSegment, EmptyAreaChangesNothing)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::vector<uint8_t> source = encodeFrame(QDir(tmp.path()), "testsrc2=size=720x576:rate=25");
    ASSERT_EQ(source.size(), size_t(DV_FRAME_SIZE_625));
    std::vector<uint8_t> frame = source;
    std::vector<uint8_t> gray(W * H, 128);
    TDVPicture420 planes{gray.data(), gray.data(), gray.data(), W, W / 2};
    EXPECT_EQ(ReencodeDVArea625(frame.data(), planes, 100, 100, 0, 20), 0);
    EXPECT_EQ(ReencodeDVArea625(frame.data(), planes, 100, 100, 20, -1), 0);
    EXPECT_EQ(frame, source);
}

// A whole interlaced picture coded by the segment coder: the blocks where the two fields differ
// take the 2-4-8 DCT, and ffmpeg decodes the frame close to the picture.
TEST(DVSegment, WholeInterlacedPictureDecodesWithTheFieldDct)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QDir dir(tmp.path());
    const std::vector<uint8_t> source = encodeFrame(dir, "testsrc2=size=720x576:rate=25");
    ASSERT_EQ(source.size(), size_t(DV_FRAME_SIZE_625));
    Picture picture = decode(dir, source);
    ASSERT_FALSE(picture.y.empty());
    // The second field 6 pixels to the right: edges move between the fields.
    for (int y = 1; y < H; y += 2)
        for (int x = W - 1; x >= 6; --x) picture.y[size_t(y) * W + x] = picture.y[size_t(y) * W + x - 6];

    std::vector<uint8_t> frame = source;
    EXPECT_EQ(ReencodeDVArea625(frame.data(), picture.planes(), 0, 0, W, H), 12 * DV_SEGMENTS_PER_SEQUENCE);
    int field = 0;
    for (size_t b = 0; b < frame.size(); b += DV_BLOCK_SIZE) {
        if ((frame[b] >> 5) != 4) continue;
        for (const int at : {4, 18, 32, 46, 60, 70}) field += (frame[b + size_t(at) + 1] >> 6) & 1;
    }
    EXPECT_GT(field, 500);
    const Picture after = decode(dir, frame);
    ASSERT_FALSE(after.y.empty());
    EXPECT_GE(psnr(after, picture, [](int, int) { return true; }), 30);
}
