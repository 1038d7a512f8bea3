// A DV frame of which only the video segments under an area are decoded, through the decoder the
// conversions use, has the very pixels of the whole frame in every macroblock of those segments,
// and the others are left as they were: PAL 4:2:0 and NTSC 4:1:1 (with its 16 × 16 macroblocks
// at the right edge), frames with damaged blocks, and a camcorder's own recording.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <QFile>

#include "dv/dvcodes.h"
#include "dv/dvsegment.h"
#include "dvclip.h"
#include "media/dvpicturedecoder.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

struct TPlanes {
    GstVideoFormat format = GST_VIDEO_FORMAT_UNKNOWN;
    int width = 0, height = 0, shiftX = 0, shiftY = 0;
    std::vector<uint8_t> planes[3];
    int strides[3] = {0, 0, 0};
};

bool Decode(TDVPictureDecoder& decoder, const std::vector<uint8_t>& frame, TPlanes& out,
            const TDVSegmentSet* only = nullptr)
{
    auto read = [&frame](uint8_t* bytes) {
        std::memcpy(bytes, frame.data(), frame.size());
        return true;
    };
    auto copy = [&out](const GstVideoFrame& picture) {
        out.format = GST_VIDEO_FRAME_FORMAT(&picture);
        out.width = GST_VIDEO_FRAME_WIDTH(&picture);
        out.height = GST_VIDEO_FRAME_HEIGHT(&picture);
        out.shiftX = GST_VIDEO_FORMAT_INFO_W_SUB(picture.info.finfo, 1);
        out.shiftY = GST_VIDEO_FORMAT_INFO_H_SUB(picture.info.finfo, 1);
        for (int p = 0; p < 3; ++p) {
            out.strides[p] = GST_VIDEO_FRAME_PLANE_STRIDE(&picture, p);
            const auto* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&picture, p));
            const int rows = p == 0 ? out.height : GST_VIDEO_FRAME_COMP_HEIGHT(&picture, p);
            out.planes[p].assign(data, data + size_t(out.strides[p]) * rows);
        }
    };
    return decoder.Decode(frame.size(), read, 0, copy, only) == TDVPictureDecoder::TResult::Picture;
}

// Compares the two pictures macroblock by macroblock: every macroblock of the segments in `kept`
// must have the same pixels in both; the number of the other macroblocks that differ.
int CompareMacroblocks(TDVVideoSystem system, const TPlanes& whole, const TPlanes& sparse, const TDVSegmentSet& kept)
{
    int differing = 0;
    for (int s = 0; s < DVSequences(system); ++s)
        for (int seg = 0; seg < DV_SEGMENTS_PER_SEQUENCE; ++seg) {
            const bool inSet = kept.test(size_t(s) * DV_SEGMENTS_PER_SEQUENCE + size_t(seg));
            for (int m = 0; m < DV_MACROBLOCKS_PER_SEGMENT; ++m) {
                const TDVMacroblock mb = DVMacroblock(system, s, seg, m);
                bool same = true;
                for (int p = 0; p < 3; ++p) {
                    const int sx = p == 0 ? 0 : whole.shiftX, sy = p == 0 ? 0 : whole.shiftY;
                    for (int y = mb.y >> sy; y < (mb.y + mb.height) >> sy; ++y) {
                        const size_t at = size_t(y) * whole.strides[p] + (mb.x >> sx);
                        const size_t n = size_t(mb.width >> sx);
                        const bool row = std::memcmp(whole.planes[p].data() + at, sparse.planes[p].data() + at, n) == 0;
                        if (inSet) {
                            EXPECT_TRUE(row) << "sequence " << s << " segment " << seg << " macroblock " << m
                                             << " plane " << p << " row " << y;
                        }
                        same = same && row;
                    }
                }
                if (!inSet && !same) ++differing;
            }
        }
    return differing;
}

// Pseudo-random bytes over video blocks, as a worn tape leaves them.
void Damage(std::vector<uint8_t>& frame, int sequences, uint32_t seed)
{
    for (int s = 0; s < sequences; s += 2)
        for (int k = 0; k < 6; ++k) {
            const int block = ClipVideoBlock(int((seed + 23u * uint32_t(k) + 7u * uint32_t(s)) % 135u));
            uint8_t* dif = frame.data() + size_t(s) * DV_SEQUENCE_SIZE + size_t(block) * DV_BLOCK_SIZE;
            for (int i = 3; i < DV_BLOCK_SIZE; ++i) {
                seed = seed * 1103515245u + 12345u;
                dif[i] = uint8_t(seed >> 16);
            }
        }
}

// A frame of noise over every plane.
std::vector<uint8_t> OtherPicture(bool pal)
{
    ClipSpec clip;
    clip.pal = pal;
    clip.frames = 1;
    clip.noise = true;
    QString error;
    std::vector<std::vector<uint8_t>> frames = EncodeClipFrames(clip, 0, 1, &error);
    EXPECT_EQ(frames.size(), 1u) << error.toStdString();
    return frames.empty() ? std::vector<uint8_t>() : frames[0];
}

struct TArea {
    const char* name;
    int left, top, width, height;
};

const TArea areas[] = {
    {"the date at the bottom right", 560, 460, 150, 60},
    {"a corner at the top left", 0, 0, 40, 20},
    {"the right edge", 690, 100, 30, 200},
    {"one pixel", 361, 241, 1, 1},
};

// `other`: a frame of the same system with another picture, decoded before each frame decoded in
// part so that the macroblocks left alone hold its pixels.
void CheckFrames(const std::vector<std::vector<uint8_t>>& frames, const std::vector<uint8_t>& other, bool is525)
{
    TDVPictureDecoder decoder, sparseDecoder;
    ASSERT_TRUE(decoder.Open(is525));
    ASSERT_TRUE(sparseDecoder.Open(is525));
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        TDVVideoSystem system;
        ASSERT_TRUE(DVPatchableFrame(frames[f].data(), frames[f].size(), system));
        TPlanes whole;
        ASSERT_TRUE(Decode(decoder, frames[f], whole));
        for (const TArea& a : areas) {
            SCOPED_TRACE(a.name);
            const TDVSegmentSet kept = DVSegmentsMeetingArea(system, a.left, a.top, a.width, a.height);
            ASSERT_GT(kept.count(), 0u);
            ASSERT_LT(kept.count(), size_t(DVSequences(system) * DV_SEGMENTS_PER_SEQUENCE));
            TPlanes before, picture;
            ASSERT_TRUE(Decode(sparseDecoder, other, before));
            ASSERT_TRUE(Decode(sparseDecoder, frames[f], picture, &kept));
            ASSERT_EQ(picture.format, whole.format);
            ASSERT_EQ(picture.width, whole.width);
            ASSERT_EQ(picture.height, whole.height);
            // Segments outside the set were not decoded: their macroblocks are not the frame's.
            EXPECT_GT(CompareMacroblocks(system, whole, picture, kept), 0);
        }
    }
}

} // namespace

TEST(DVSparseDecode, KeptSegmentsDecodeAsInTheWholeFrame)
{
    for (const bool pal : {true, false}) {
        SCOPED_TRACE(pal ? "PAL 4:2:0" : "NTSC 4:1:1");
        ClipSpec clip;
        clip.pal = pal;
        clip.frames = 4;
        clip.shots = {2};
        QString error;
        std::vector<std::vector<uint8_t>> frames = EncodeClipFrames(clip, 0, clip.frames, &error);
        ASSERT_EQ(frames.size(), size_t(clip.frames)) << error.toStdString();
        for (uint32_t f = 1; f < clip.frames; f += 2) Damage(frames[f], pal ? 12 : 10, 977u * f);
        CheckFrames(frames, OtherPicture(pal), !pal);
    }
}

TEST(DVSparseDecode, CamcorderRecordingDecodesAsTheWholeFrame)
{
    QFile file(QStringLiteral(KALVIO_FIXTURES_DIR "/real/sony_good_quality.dv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.read(qint64(DV_FRAME_SIZE_625) * 6);
    ASSERT_GE(bytes.size(), qsizetype(DV_FRAME_SIZE_525));
    bool is525 = false;
    ASSERT_TRUE(DecodeSystem(reinterpret_cast<const uint8_t*>(bytes.constData()), is525));
    const size_t size = is525 ? DV_FRAME_SIZE_525 : DV_FRAME_SIZE_625;
    std::vector<std::vector<uint8_t>> frames;
    for (size_t at = 0; at + size <= size_t(bytes.size()) && frames.size() < 4; at += size * 2)
        frames.emplace_back(bytes.constData() + at, bytes.constData() + at + size);
    ASSERT_FALSE(frames.empty());
    CheckFrames(frames, OtherPicture(!is525), is525);
}
