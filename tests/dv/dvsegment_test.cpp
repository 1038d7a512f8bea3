// Video segments coded again in PAL 4:2:0 and NTSC 4:1:1 frames: decoded by ffmpeg, the area
// drawn shows what was drawn, the macroblocks of the other segments decode exactly as before,
// and no byte outside the segments coded again changes.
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

// Builds DV frames with ffmpeg, has ReencodeDVArea rewrite parts of them in place, and judges the
// result both as raw bytes and as planes decoded by ffmpeg. The usual path is encodeFrame, decode,
// draw on a copy of the decoded picture, ReencodeDVArea with planes(), then decode again and psnr
// against the drawn or the earlier picture. The expected set of segments is worked out in the
// tests from DVMacroblock and DVSegmentOffset, whose geometry the first test checks on its own.
// The helpers reuse fixed file names in the given folder, so one folder serves one call at a time.
constexpr int W = 720;
constexpr TDVVideoSystem PAL = TDVVideoSystem::Pal420, NTSC = TDVVideoSystem::Ntsc411;

const char* name(TDVVideoSystem system) { return system == PAL ? "PAL" : "NTSC"; }

// Planar 8-bit picture with packed rows. The three vectors stay empty when decode got no usable
// output, so tests check y.empty() before they index anything.
struct Picture {
    TDVVideoSystem system = PAL;
    std::vector<uint8_t> y, u, v;
    int height() const { return DVPictureHeight(system); }
    // Gives 360 × 288 chroma samples for PAL and 180 × 480 for NTSC. The width is also the chroma
    // stride, because rows have no padding.
    int chromaWidth() const { return system == PAL ? W / 2 : W / 4; }
    int chromaHeight() const { return system == PAL ? height() / 2 : height(); }
    // Lends pointers into the vectors without copying: the Picture must outlive the TDVPicture,
    // and its vectors must not be resized meanwhile.
    TDVPicture planes() const
    {
        TDVPicture p;
        p.y = y.data();
        p.u = u.data();
        p.v = v.data();
        p.yStride = W;
        p.cStride = chromaWidth();
        return p;
    }
};

struct Rect {
    int left, top, width, height;
    // Overlap of half-open ranges, so sharing an edge is not enough. An area starting at x = 704
    // does not meet a macroblock at x = 688 of width 16, since 688 + 16 > 704 is false.
    bool meets(const TDVMacroblock& mb) const
    {
        return mb.x < left + width && mb.x + mb.width > left && mb.y < top + height && mb.y + mb.height > top;
    }
};

// A file that can't be opened gives an empty vector, which the callers then notice through their
// size checks.
std::vector<uint8_t> readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = f.readAll();
    return std::vector<uint8_t>(data.begin(), data.end());
}

// One DV frame of an ffmpeg test picture: `source` is a lavfi source without its size and rate,
// `filters` what follows it.
std::vector<uint8_t> encodeFrame(const QDir& dir, TDVVideoSystem system, const QString& source,
                                 const QString& filters = QString())
{
    const QString out = dir.filePath("frame.dv");
    // A source that already has options takes its size after a colon, a bare one after an equals
    // sign: "color=c=blue" becomes "color=c=blue:size=720x576:rate=25", "testsrc2" becomes
    // "testsrc2=size=720x576:rate=25".
    const QString lavfi = source + (source.contains('=') ? ":" : "=")
                          + (system == PAL ? "size=720x576:rate=25" : "size=720x480:rate=30000/1001")
                          + (filters.isEmpty() ? QString() : "," + filters);
    const RunResult r =
        RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", lavfi, "-frames:v", "1", "-c:v",
                              "dvvideo", "-pix_fmt", system == PAL ? "yuv420p" : "yuv411p", "-f", "dv", out});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return readAll(out);
}

// Writes the frame to a file, has ffmpeg turn it into raw planar video in the system's own chroma
// layout, and cuts that into the three planes. No scaling or chroma conversion is asked for, so
// two decodes can be compared sample by sample.
Picture decode(const QDir& dir, TDVVideoSystem system, const std::vector<uint8_t>& frame)
{
    const QString in = dir.filePath("decode.dv"), out = dir.filePath("decode.yuv");
    WriteTestFile(dir, "decode.dv", QByteArray(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size())));
    const RunResult r = RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "dv", "-i", in, "-f", "rawvideo",
                                              "-pix_fmt", system == PAL ? "yuv420p" : "yuv411p", out});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::vector<uint8_t> raw = readAll(out);
    Picture p;
    p.system = system;
    // PAL gives 414720 + 2 × 103680 = 622080 bytes, NTSC 345600 + 2 × 86400 = 518400. Any other
    // size returns a Picture with empty planes.
    const size_t luma = size_t(W) * p.height(), chroma = size_t(p.chromaWidth()) * p.chromaHeight();
    if (raw.size() != luma + 2 * chroma) return p;
    p.y.assign(raw.begin(), raw.begin() + luma);
    p.u.assign(raw.begin() + luma, raw.begin() + luma + chroma);
    p.v.assign(raw.begin() + luma + chroma, raw.end());
    return p;
}

// The chroma samples whose luma lies in the rectangle.
template <typename Each> void chromaOf(const Picture& p, const Rect& r, Each each)
{
    // Both ends are divided rounding down, so an odd edge loses its last half sample: in PAL, left
    // 300 and width 101 give chroma columns 150 to 199, and luma column 400 gets no colour of its
    // own.
    const int sx = p.system == PAL ? 2 : 4, sy = p.system == PAL ? 2 : 1;
    for (int y = r.top / sy; y < (r.top + r.height) / sy; ++y)
        for (int x = r.left / sx; x < (r.left + r.width) / sx; ++x) each(size_t(y) * p.chromaWidth() + x);
}

// Text-like strokes: two-pixel white and black bars, with a colour in the chroma.
void draw(Picture& p, const Rect& r)
{
    // x / 2 makes the bars two pixels wide and y / 3 swaps black and white every three rows: at
    // row 0, pixels 0 and 1 are 16 and pixels 2 and 3 are 235; at row 3 it is the reverse.
    for (int y = r.top; y < r.top + r.height; ++y)
        for (int x = r.left; x < r.left + r.width; ++x) p.y[size_t(y) * W + x] = ((x / 2 + y / 3) & 1) ? 235 : 16;
    // The area test compares the decoded chroma with these same values, 90 and 200, so the two
    // places must change together.
    chromaOf(p, r, [&](size_t i) {
        p.u[i] = 90;
        p.v[i] = 200;
    });
}

// Luma PSNR over the macroblocks for which `pick(macroblock)` holds.
template <typename Pick> double psnr(const Picture& a, const Picture& b, Pick pick)
{
    // Errors are summed over whole macroblocks, including their pixels outside a drawn rectangle,
    // because the macroblock is the unit that gets coded.
    double sum = 0;
    long n = 0;
    for (int s = 0; s < DVSequences(a.system); ++s)
        for (int seg = 0; seg < DV_SEGMENTS_PER_SEQUENCE; ++seg)
            for (int m = 0; m < DV_MACROBLOCKS_PER_SEGMENT; ++m) {
                const TDVMacroblock mb = DVMacroblock(a.system, s, seg, m);
                if (!pick(mb)) continue;
                for (int y = mb.y; y < mb.y + mb.height; ++y)
                    for (int x = mb.x; x < mb.x + mb.width; ++x) {
                        const double d = double(a.y[size_t(y) * W + x]) - b.y[size_t(y) * W + x];
                        sum += d * d;
                        ++n;
                    }
            }
    // 99 stands for identical pictures, and also for nothing picked. It is not a ceiling: one
    // pixel off by one in a whole PAL picture gives about 104, which is why exact decoding is
    // tested with equality and not with a minimum.
    if (n == 0) return 99;
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(n) / sum);
}

// Counts the DCT blocks whose mode bit selects the 2-4-8 transform. In a video DIF block the six
// DCT blocks start at bytes 4, 18, 32, 46 (luma, 14 bytes each) and 60, 70 (chroma, 10 bytes
// each); a 9-bit DC comes first, so the mode bit is bit 6 of the second byte.
int fieldDctBlocks(const std::vector<uint8_t>& frame)
{
    int count = 0;
    for (size_t b = 0; b < frame.size(); b += DV_BLOCK_SIZE) {
        // The top three bits of the first ID byte give the section type, and 4 is video; the other
        // sections hold no DCT blocks.
        if ((frame[b] >> 5) != 4) continue;
        for (const int at : {4, 18, 32, 46, 60, 70}) count += (frame[b + size_t(at) + 1] >> 6) & 1;
    }
    return count;
}

} // namespace

TEST(DVSegment, MacroblocksTileThePictureAndSegmentsSitOnVideoBlocks)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    for (const TDVVideoSystem system : {PAL, NTSC}) {
        SCOPED_TRACE(name(system));
        const std::vector<uint8_t> frame = encodeFrame(QDir(tmp.path()), system, "testsrc2");
        // Starts as the wrong system, so the comparison below passes only if DVPatchableFrame
        // really sets it.
        TDVVideoSystem found = system == PAL ? NTSC : PAL;
        ASSERT_TRUE(DVPatchableFrame(frame.data(), frame.size(), found));
        EXPECT_EQ(found, system);
        // One DIF block short: a truncated frame must be refused.
        EXPECT_FALSE(DVPatchableFrame(frame.data(), frame.size() - 80, found));
        // The professional format: 4:1:1 at 625/50 too, with another shuffle.
        std::vector<uint8_t> professional = frame;
        // Only the low three bits of the byte change. The 625/50 frame must then be refused, while
        // the 525/60 one is still accepted.
        professional[4] = uint8_t((professional[4] & ~0x07) | 1);
        EXPECT_EQ(DVPatchableFrame(professional.data(), professional.size(), found), system == NTSC);

        const int height = DVPictureHeight(system);
        // Counts how many macroblocks claim each pixel. If all counts are exactly 1, there is
        // neither a gap nor an overlap.
        std::vector<int> cover(size_t(W) * height, 0);
        // Duplicates collapse in a set, so its final size shows that no two segments share an
        // offset.
        std::set<size_t> offsets;
        for (int s = 0; s < DVSequences(system); ++s)
            for (int seg = 0; seg < DV_SEGMENTS_PER_SEQUENCE; ++seg) {
                const size_t at = DVSegmentOffset(s, seg);
                offsets.insert(at);
                for (int m = 0; m < DV_MACROBLOCKS_PER_SEGMENT; ++m) {
                    // Fatal on purpose: the next check reads the frame at this index. The bounds
                    // check on the macroblock guards the writes to cover in the same way.
                    ASSERT_LT(at + size_t(m) * DV_BLOCK_SIZE, frame.size());
                    EXPECT_EQ(frame[at + size_t(m) * DV_BLOCK_SIZE] >> 5, 4)
                        << "video block " << s << "/" << seg << "/" << m;
                    const TDVMacroblock mb = DVMacroblock(system, s, seg, m);
                    ASSERT_TRUE(mb.x >= 0 && mb.x + mb.width <= W && mb.y >= 0 && mb.y + mb.height <= height)
                        << mb.x << "," << mb.y;
                    for (int y = mb.y; y < mb.y + mb.height; ++y)
                        for (int x = mb.x; x < mb.x + mb.width; ++x) ++cover[size_t(y) * W + x];
                }
            }
        EXPECT_EQ(offsets.size(), size_t(DVSequences(system) * DV_SEGMENTS_PER_SEQUENCE));
        EXPECT_EQ(std::count(cover.begin(), cover.end(), 1), long(cover.size())) << "every pixel in one macroblock";
    }
}

TEST(DVSegment, AreaDrawnDecodesAsDrawnAndTheRestKeepsItsBytes)
{
    // One area drawn on one generated frame. The noise cases have a lower limit because a segment
    // has a fixed size, and noise leaves fewer bits for each coefficient.
    struct Case {
        const char* name;
        TDVVideoSystem system;
        const char* filters;
        const char* source;
        Rect area;
        double drawnPsnr; // least luma PSNR of the area's macroblocks against the drawn picture
    };
    const Case cases[] = {
        {"PAL datecode place, detailed picture", PAL, "", "testsrc2", {560, 470, 150, 60}, 35},
        {"PAL noise: segments far over their size", PAL, "noise=alls=80:allf=u", "testsrc2", {0, 0, 200, 100}, 22},
        {"PAL bottom-right macroblock", PAL, "", "testsrc2", {704, 560, 16, 16}, 35},
        {"PAL flat picture", PAL, "", "color=c=blue", {300, 200, 101, 47}, 35},
        {"NTSC datecode place, detailed picture", NTSC, "", "testsrc2", {560, 390, 150, 50}, 35},
        {"NTSC noise", NTSC, "noise=alls=80:allf=u", "testsrc2", {100, 0, 200, 100}, 22},
        {"NTSC right edge (16 × 16 macroblocks)", NTSC, "", "testsrc2", {690, 300, 30, 60}, 35},
    };
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QDir dir(tmp.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> source = encodeFrame(dir, c.system, c.source, c.filters);
        const Picture before = decode(dir, c.system, source);
        ASSERT_FALSE(before.y.empty());
        // Drawing starts from the decoded frame and not from the ffmpeg source, so outside the
        // rectangle the picture asked for is what the frame already showed.
        Picture drawn = before;
        draw(drawn, c.area);

        std::vector<uint8_t> frame = source;
        const int count = ReencodeDVArea(c.system, frame.data(), drawn.planes(), c.area.left, c.area.top, c.area.width,
                                         c.area.height);
        // The segments with a macroblock in the area, and their macroblocks.
        std::set<std::pair<int, int>> coded;
        // Recomputed from the geometry alone, independently of the count ReencodeDVArea returns.
        int expected = 0;
        for (int s = 0; s < DVSequences(c.system); ++s)
            for (int seg = 0; seg < DV_SEGMENTS_PER_SEQUENCE; ++seg) {
                TDVMacroblock mb[5];
                bool meets = false;
                for (int m = 0; m < 5; ++m) {
                    mb[m] = DVMacroblock(c.system, s, seg, m);
                    meets = meets || c.area.meets(mb[m]);
                }
                const size_t at = DVSegmentOffset(s, seg);
                if (meets) {
                    ++expected;
                    // The five macroblocks of a segment lie apart in the picture but share its
                    // space, so meeting one means coding all five again. Their top-left corners
                    // identify them, as no two overlap.
                    for (int m = 0; m < 5; ++m) coded.insert({mb[m].x, mb[m].y});
                    for (int m = 0; m < 5; ++m) // the DIF block IDs stay
                        EXPECT_EQ(0, std::memcmp(&frame[at + size_t(m) * 80], &source[at + size_t(m) * 80], 3));
                } else {
                    // A segment the area doesn't meet must keep its whole 400 bytes, IDs included.
                    EXPECT_EQ(0, std::memcmp(&frame[at], &source[at], 5 * 80)) << "segment " << s << "/" << seg;
                }
            }
        EXPECT_EQ(count, expected);
        // Sections other than video lie between the segments and must come through unchanged,
        // whatever area was drawn.
        for (size_t b = 0; b < frame.size(); b += 80)
            if ((source[b] >> 5) != 4) {
                EXPECT_EQ(0, std::memcmp(&frame[b], &source[b], 80)) << "block at " << b;
            }

        const Picture after = decode(dir, c.system, frame);
        ASSERT_FALSE(after.y.empty());
        // These three predicates split the picture: macroblocks the area meets, those in segments
        // left alone, and those coded again only because they share a segment with the area.
        const auto inArea = [&](const TDVMacroblock& mb) { return c.area.meets(mb); };
        const auto untouched = [&](const TDVMacroblock& mb) { return !coded.count({mb.x, mb.y}); };
        const auto codedOutside = [&](const TDVMacroblock& mb) {
            return coded.count({mb.x, mb.y}) && !c.area.meets(mb);
        };
        EXPECT_GE(psnr(after, drawn, inArea), c.drawnPsnr);
        EXPECT_EQ(psnr(after, before, untouched), 99) << "macroblocks of other segments decode as before";
        // These went through a second lossy coding, so they are only required to stay close, with
        // the same limit as the drawn area.
        EXPECT_GE(psnr(after, before, codedOutside), c.drawnPsnr) << "the rest of the segments coded again";
        // The chroma drawn, on average over the area (its edges ring a little).
        double errorU = 0, errorV = 0;
        int samples = 0;
        chromaOf(after, c.area, [&](size_t i) {
            errorU += std::abs(after.u[i] - 90);
            errorV += std::abs(after.v[i] - 200);
            ++samples;
        });
        ASSERT_GT(samples, 0);
        EXPECT_LT(errorU / samples, 6);
        EXPECT_LT(errorV / samples, 6);
    }
}

// A zero width and a negative height both count as nothing to do: the call returns 0 and leaves
// the frame byte for byte as it was.
TEST(DVSegment, EmptyAreaChangesNothing)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::vector<uint8_t> source = encodeFrame(QDir(tmp.path()), PAL, "testsrc2");
    ASSERT_EQ(source.size(), size_t(DV_FRAME_SIZE_625));
    std::vector<uint8_t> frame = source;
    // Flat gray differs from the test picture, so any segment coded by mistake would show in the
    // bytes. One luma-sized buffer serves as all three planes, since chroma needs less.
    std::vector<uint8_t> gray(W * 576, 128);
    const TDVPicture planes{gray.data(), gray.data(), gray.data(), W, W / 2};
    EXPECT_EQ(ReencodeDVArea(PAL, frame.data(), planes, 100, 100, 0, 20), 0);
    EXPECT_EQ(ReencodeDVArea(PAL, frame.data(), planes, 100, 100, 20, -1), 0);
    EXPECT_EQ(frame, source);
}

// A whole interlaced picture coded by the segment coder: the blocks where the two fields differ
// take the 2-4-8 DCT, and ffmpeg decodes the frame close to the picture.
TEST(DVSegment, WholeInterlacedPictureDecodesWithTheFieldDct)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QDir dir(tmp.path());
    for (const TDVVideoSystem system : {PAL, NTSC}) {
        SCOPED_TRACE(name(system));
        const std::vector<uint8_t> source = encodeFrame(dir, system, "testsrc2");
        // Only the luma of the odd rows is moved afterwards, from right to left so that each pixel
        // is read before it is overwritten; the first six columns keep their values.
        Picture picture = decode(dir, system, source);
        ASSERT_FALSE(picture.y.empty());
        // The second field 6 pixels to the right: edges move between the fields.
        for (int y = 1; y < picture.height(); y += 2)
            for (int x = W - 1; x >= 6; --x) picture.y[size_t(y) * W + x] = picture.y[size_t(y) * W + x - 6];

        std::vector<uint8_t> frame = source;
        // The area is the whole picture, so the count returned must be that of all segments in the
        // frame.
        EXPECT_EQ(ReencodeDVArea(system, frame.data(), picture.planes(), 0, 0, W, picture.height()),
                  DVSequences(system) * DV_SEGMENTS_PER_SEQUENCE);
        // A PAL frame has 1620 macroblocks of six blocks, 9720 in all; only those with moving
        // edges need the field transform, so the limit is far below the total.
        EXPECT_GT(fieldDctBlocks(frame), 400);
        const Picture after = decode(dir, system, frame);
        ASSERT_FALSE(after.y.empty());
        EXPECT_GE(psnr(after, picture, [](const TDVMacroblock&) { return true; }), 30);
    }
}
