// The health scan of a whole file: frames are read by several threads a batch at a time, yet
// every frame is handed on once, in order, with the marks the frames around it give, across the
// batches' edges too; a stop ends the scan at a batch's edge.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "avi/dvhealthscan.h"
#include "dvclip.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

// 600 frames (batches of 256): damage in frame 3, a drop at the first frame of the second batch,
// an undated run across the edge of the second and third, a repeated timecode at the last frame.
ClipSpec LongSpec()
{
    ClipSpec clipSpec;
    clipSpec.frames = 600;
    clipSpec.pictureCycle = 8;
    clipSpec.timecodeSkips = {{256, 3}, {599, -1}};
    clipSpec.noDate = {{508, 516}};
    // Frame 3's picture is used again by frames 11, 19 …, its damage is not.
    clipSpec.damage = {{.frame = 3, .sequence = 2, .firstBlock = 0, .blocks = 2, .sta = 0x7}};
    return clipSpec;
}

} // namespace

TEST(DVHealthScan, EveryFrameOnceInOrderWithTheMarksAcrossBatches)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("long.avi");
    QString error;
    ASSERT_TRUE(WriteDVClip(path, LongSpec(), &error)) << error.toStdString();

    std::vector<uint32_t> order;
    std::vector<uint32_t> drops, missing, repeats;
    TDVHealthScanOptions options;
    options.onFrame = [&](const TDVFrameHealth& f) {
        order.push_back(f.frame);
        EXPECT_TRUE(f.isDV);
        if (f.marks.droppedBefore) drops.push_back(f.frame);
        if (f.marks.dateMissing) missing.push_back(f.frame);
        if (f.marks.timecodeRepeated) repeats.push_back(f.frame);
    };
    uint64_t announced = 0;
    options.onProgress = [&](uint64_t, uint64_t total) {
        announced = total;
        return true;
    };
    const TDVHealthScan scan = ScanDVHealth(path, options);
    ASSERT_TRUE(scan.ok) << scan.error.toStdString();
    EXPECT_FALSE(scan.stopped);
    EXPECT_EQ(announced, 600u);
    ASSERT_EQ(order.size(), 600u);
    for (uint32_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i);
    EXPECT_EQ(drops, std::vector<uint32_t>{256});
    EXPECT_EQ(missing, (std::vector<uint32_t>{508, 509, 510, 511, 512, 513, 514, 515}));
    EXPECT_EQ(repeats, std::vector<uint32_t>{599});
    EXPECT_EQ(scan.health.frames, 600u);
    EXPECT_EQ(scan.health.droppedFrames, 3u);
    EXPECT_EQ(scan.health.dateMissing, 8u);
    EXPECT_EQ(scan.health.repeatedTimecodes, 1u);
    EXPECT_EQ(scan.health.damagedFrames, 1u);
    ASSERT_EQ(scan.health.runs.size(), 1u);
    EXPECT_EQ(scan.health.runs[0].first.frame, 3u);
    EXPECT_EQ(scan.health.runs[0].last, 3u);
    EXPECT_EQ(scan.health.unconcealedBlocks, 2u);

    // Part of the file: from frame 250, 20 frames, across the first edge.
    options.from = 250;
    options.count = 20;
    order.clear();
    drops.clear();
    const TDVHealthScan part = ScanDVHealth(path, options);
    ASSERT_TRUE(part.ok);
    ASSERT_EQ(order.size(), 20u);
    EXPECT_EQ(order.front(), 250u);
    EXPECT_EQ(order.back(), 269u);
    EXPECT_EQ(drops, std::vector<uint32_t>{256});

    // A stop asked after the first batch: the frames of that batch, no more.
    options.from = 0;
    options.count = 0xFFFFFFFF;
    order.clear();
    options.onProgress = [](uint64_t done, uint64_t) { return done == 0; };
    const TDVHealthScan stopped = ScanDVHealth(path, options);
    EXPECT_TRUE(stopped.ok);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(order.size(), 256u);
    EXPECT_EQ(stopped.health.frames, 256u);
}

TEST(DVHealthScan, AFileThatIsNoVideoFailsWithItsCause)
{
    QTemporaryDir dir;
    const TDVHealthScan absent = ScanDVHealth(dir.filePath("absent.avi"));
    EXPECT_FALSE(absent.ok);
    EXPECT_EQ(absent.error, "Impossible d'ouvrir le fichier " + dir.filePath("absent.avi"));
}
