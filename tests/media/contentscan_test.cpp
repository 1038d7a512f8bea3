// The content scan pipeline on generated clips of three shots with very different backgrounds.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "analysis/contentdetector.h"
#include "dvclip.h"
#include "media/contentscan.h"
#include "media/dvcontentscan.h"
#include "analysis/mediastamper.h"
#include "media/pipeline.h"

using namespace kalvio;
using namespace kalvio::fixtures;

// Loading the decoders creates more than 2048 quarks; GLib then moves its quark table and never
// frees the first block, which it allocated in its library constructor. Only allocations made
// while a library initialises are exempt here.
extern "C" const char* __lsan_default_suppressions() { return "leak:_dl_init\n"; }

namespace {

TEST(ContentScan, CutsAtShotChangesOnly)
{
    for (int type : {2, 1}) {
        SCOPED_TRACE(type);
        QTemporaryDir dir;
        ClipSpec clipSpec;
        clipSpec.dvType = type;
        clipSpec.frames = 90;
        clipSpec.shots = {30, 61};
        const QString path = dir.filePath("shots.avi");
        QString error;
        ASSERT_TRUE(WriteDVClip(path, clipSpec, &error)) << error.toStdString();

        TSceneDetectContenu detector;
        TDV_MediaStamper stamper;
        detector.ResetHistoryForTests();
        std::vector<int32_t> cuts;
        int ends = 0;
        TContenuScenes scenes;
        std::vector<std::pair<int32_t, int32_t>> found;
        scenes.OnScene = [&](int32_t s, int32_t e) { found.emplace_back(s, e); };
        detector.OnCut = [&](int32_t f) {
            cuts.push_back(f);
            scenes.Cut(f);
        };
        detector.OnEnd = [&] { ++ends; };

        TPipeline pipeline;
        ASSERT_EQ(BuildContentScanGraph(pipeline, path, &detector, &stamper), &pipeline);
        ASSERT_NE(pipeline.Element("scenedetectContenu"), nullptr);
        ASSERT_NE(pipeline.Element("MediaStamper"), nullptr);
        ASSERT_TRUE(pipeline.Play());
        QString runError;
        ASSERT_EQ(pipeline.WaitForEnd(120000, &runError), TPipeline::Outcome::EndOfStream) << runError.toStdString();
        pipeline.Reset();

        EXPECT_EQ(ends, 1);
        // The first picture differs from the empty history: a cut at 0, which adds no scene.
        if (!cuts.empty() && cuts.front() == 0) cuts.erase(cuts.begin());
        // Cuts at the shots, then the closing call at the last picture.
        EXPECT_EQ(cuts, (std::vector<int32_t>{30, 61, 89}));
        EXPECT_EQ(found, (std::vector<std::pair<int32_t, int32_t>>{{0, 29}, {30, 60}, {61, 88}}));
    }
}

// What a scan reported: every cut, the end calls, and the counts of the last three pictures.
struct TScanResult {
    std::vector<int32_t> cuts;
    int ends = 0;
    std::array<int, 3> history{};
    bool operator==(const TScanResult&) const = default;
};

void PrintTo(const TScanResult& r, std::ostream* os)
{
    *os << "cuts";
    for (int32_t c : r.cuts) *os << ' ' << c;
    *os << ", " << r.ends << " end(s), last counts " << r.history[0] << ' ' << r.history[1] << ' ' << r.history[2];
}

void Listen(TSceneDetectContenu& detector, TScanResult& result)
{
    detector.ResetHistoryForTests();
    detector.OnCut = [&result](int32_t f) { result.cuts.push_back(f); };
    detector.OnEnd = [&result] { ++result.ends; };
}

TScanResult PipelineScan(const QString& path)
{
    TSceneDetectContenu detector;
    TDV_MediaStamper stamper;
    TScanResult result;
    Listen(detector, result);
    TPipeline pipeline;
    EXPECT_EQ(BuildContentScanGraph(pipeline, path, &detector, &stamper), &pipeline);
    EXPECT_TRUE(pipeline.Play());
    QString error;
    EXPECT_EQ(pipeline.WaitForEnd(120000, &error), TPipeline::Outcome::EndOfStream) << error.toStdString();
    pipeline.Reset();
    result.history = TSceneDetectContenu::History();
    return result;
}

TScanResult DirectScan(const QString& path, unsigned threads)
{
    TSceneDetectContenu detector;
    TScanResult result;
    Listen(detector, result);
    TDVContentScan scan;
    EXPECT_TRUE(scan.Open(path));
    EXPECT_EQ(scan.Run(detector, {}, threads), TDVContentScan::TEnd::Ended);
    result.history = TSceneDetectContenu::History();
    return result;
}

// The frames decoded on several threads give the pipeline's cuts and counts: both systems (4:2:0
// and 4:1:1 pictures), both types, raw DV, OpenDML, damaged blocks (decoded as the decoder
// conceals them), an aspect that changes.
TEST(ContentScan, DecodingOnSeveralThreadsCutsAsThePipeline)
{
    struct TCase {
        const char* name;
        int dvType;
        bool pal;
        bool raw;
        uint64_t riffLimit;
        bool damaged;
        // Frames whose VAUX source pack gives no video type the decoder knows: it decodes them
        // with the system of the frame before, which a decoder that has seen none lacks.
        std::vector<uint32_t> unknownVideoType = {};
    };
    const TCase cases[] = {
        {"type 2 PAL", 2, true, false, 0, false},
        {"type 1 NTSC", 1, false, false, 0, false},
        {"type 2 NTSC", 2, false, false, 0, true},
        {"raw DV PAL", 2, true, true, 0, false},
        {"OpenDML PAL", 2, true, false, 3'000'000, true},
        {"unknown video type at the start", 2, true, false, 0, false, {1, 2, 3}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ClipSpec clipSpec;
        clipSpec.dvType = c.dvType;
        clipSpec.pal = c.pal;
        clipSpec.frames = 60;
        clipSpec.shots = {2, 9, 10, 25, 41};
        clipSpec.riffLimit = c.riffLimit;
        clipSpec.unknownVideoType = c.unknownVideoType;
        // The pictures' caps change with the aspect.
        clipSpec.wide = c.dvType == 1;
        clipSpec.aspect = {{30, !clipSpec.wide}};
        if (c.damaged) clipSpec.damage = {{.frame = 30, .sequence = 2, .firstBlock = 10, .blocks = 40, .sta = 0xF}};
        const QString path = dir.filePath(c.raw ? "shots.dv" : "shots.avi");
        QString error;
        ASSERT_TRUE(c.raw ? WriteRawDV(path, clipSpec, &error) : WriteDVClip(path, clipSpec, &error))
            << error.toStdString();
        const TScanResult expected = PipelineScan(path);
        ASSERT_GE(expected.cuts.size(), 4u);
        EXPECT_EQ(expected.ends, 1);
        for (unsigned threads : {1u, 3u, 0u}) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(DirectScan(path, threads), expected);
        }
    }
}

// Files of another shape are left to the pipeline: a capture cut short inside a frame, a file
// that is no DV, one that is missing.
TEST(ContentScan, OnlyFilesOfTheUsualShapeAreDecodedWithoutAPipeline)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 12;
    const QString cut = dir.filePath("cut.avi");
    QString error;
    ASSERT_TRUE(WriteDVClip(cut, clipSpec, &error)) << error.toStdString();
    TDVContentScan whole;
    EXPECT_TRUE(whole.Open(cut));
    EXPECT_EQ(whole.FrameCount(), 12u);
    QFile file(cut);
    ASSERT_TRUE(file.resize(file.size() - 100'000));
    TDVContentScan shortened;
    EXPECT_FALSE(shortened.Open(cut));

    const QString text = dir.filePath("text.avi");
    QFile other(text);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(QByteArray(200'000, 'x'));
    other.close();
    TDVContentScan notDV, missing;
    EXPECT_FALSE(notDV.Open(text));
    EXPECT_FALSE(missing.Open(dir.filePath("missing.avi")));
}

// A scan stopped by its progress callback stops the detector once, after the frames it handed
// over.
TEST(ContentScan, StoppedScanStopsTheDetector)
{
    QTemporaryDir dir;
    ClipSpec clipSpec;
    clipSpec.frames = 600;
    clipSpec.pictureCycle = 5;
    const QString path = dir.filePath("long.avi");
    QString error;
    ASSERT_TRUE(WriteDVClip(path, clipSpec, &error)) << error.toStdString();
    TSceneDetectContenu detector;
    TScanResult result;
    Listen(detector, result);
    TDVContentScan scan;
    ASSERT_TRUE(scan.Open(path));
    std::vector<uint64_t> calls;
    EXPECT_EQ(scan.Run(
                  detector,
                  [&calls](uint64_t done) {
                      calls.push_back(done);
                      return done < 2 * TDVContentScan::ProgressFrames;
                  },
                  4),
              TDVContentScan::TEnd::Aborted);
    EXPECT_EQ(calls, (std::vector<uint64_t>{256, 512}));
    EXPECT_EQ(result.ends, 1);
    EXPECT_EQ(detector.LastFrame(), 511);
}

TEST(ContentScan, FileWithoutVideoGivesNoPipeline)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.avi");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF\x10\0\0\0AVI LIST", 16);
    f.close();
    TSceneDetectContenu detector;
    TPipeline pipeline;
    EXPECT_EQ(BuildContentScanGraph(pipeline, path, &detector, nullptr), nullptr);
    EXPECT_EQ(BuildContentScanGraph(pipeline, dir.filePath("missing.avi"), &detector, nullptr), nullptr);
}

} // namespace
