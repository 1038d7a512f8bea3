// The content scan pipeline on generated clips of three shots with very different backgrounds.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "analysis/contentdetector.h"
#include "dvclip.h"
#include "media/contentscan.h"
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
