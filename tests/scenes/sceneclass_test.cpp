/*
 * Checks the texts and thumbnail size worked out for a scene, then the title templates expanded
 * from them. The free functions run through tables of cases, while scene objects are built with
 * and without a video to see what the constructor can fill in. The duration and datecode formats
 * are shared settings and the prepare hook is global, so a test that changes one of them puts it
 * back or clears it before it ends.
 */
#include "scenes/sceneclass.h"

#include "files/settings.h"
#include "text/datetime.h"

#include <gtest/gtest.h>

using namespace kalvio;

namespace {

// Restores the two settings the scene texts read.
class SettingsGuard {
public:
    // Reads both values before the test changes them. The destructor then writes them back even
    // when a failed ASSERT returns from the test early.
    SettingsGuard() : duree_(Settings().FormatDuree()), datecode_(Settings().FormatAfficherDatecode()) {}
    ~SettingsGuard()
    {
        Settings().SetFormatDuree(duree_);
        Settings().SetFormatAfficherDatecode(datecode_);
    }

private:
    int duree_;
    QString datecode_;
};

TEST(SceneDurationText, Formats)
{
    struct Case {
        int frames;
        double fps;
        int format;
        const char* text;
    };
    const Case cases[] = {
        {12, 25, 0, "00.12"},
        {1525, 25, 0, "01:01.00"},
        {90013, 25, 0, "1:00:00.13"},
        {12, 25, 2, "12fr"},
        {0, 25, 2, "0fr"},
        {37, 25, 2, "1s 12fr"},
        {1525, 25, 2, "1mn 01s 00fr"},
        {90013, 25, 2, "1h 00mn 00s 13fr"},
        {1525, 25, 1, "01:01:00"},
        {30, 29.97, 0, "01.00"}, // 0.03 frame left rounds to 0
        {100, 0, 0, "??"},
        {100, 0, 2, "??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SceneDurationText(c.frames, c.fps, c.format), QString::fromUtf8(c.text));
    }
}

TEST(ScenePositions, StartAndEndTexts)
{
    // The end frame is exclusive, so the text shows the frame before it: end 25 gives frame 24.
    EXPECT_EQ(SceneEndText(25, 25), "0:00:00:24");
    EXPECT_EQ(ScenePositionText(0, 25), "0:00:00:00");
    // 90000 frames are one hour, 1500 one minute, and 49 are 1 s and 24 frames.
    EXPECT_EQ(ScenePositionText(90000 + 1500 + 49, 25), "1:01:01:24");
    // The last frame is 30, which at 29.97 fps is 1 s and 0.03 frame, rounded to 0.
    EXPECT_EQ(SceneEndText(31, 29.97), "0:00:01:00");
    EXPECT_EQ(ScenePositionText(30, 29.97), "0:00:01:00");
    EXPECT_EQ(ScenePositionText(29, 29.97), "0:00:00:29");
    EXPECT_EQ(ScenePositionText(10, 0), "??");
    TSceneClass s(25, 50, nullptr);
    s.ComputeStartEndTexts(25);
    EXPECT_EQ(s.StartText, "0:00:01:00");
    EXPECT_EQ(s.EndText, "0:00:01:24");
}

TEST(ThumbnailSize, FitsTheBox)
{
    struct Case {
        int vw, vh, w, h;
    };
    // The box is 320 x 240 and the ratio is kept: 720 x 576 is limited by its height, 720 * 240 /
    // 576 = 300. A side of 0 stays 0 when the other is known, and with both at 0 the whole box is
    // used.
    const Case cases[] = {
        {720, 576, 300, 240}, {1920, 1080, 320, 180}, {640, 480, 320, 240}, {720, 405, 320, 180},
        {0, 0, 320, 240},     {0, 100, 0, 240},       {100, 0, 320, 0},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that both results are written, even for a video without size.
        int w = -1, h = -1;
        ThumbnailSize(c.vw, c.vh, w, h);
        EXPECT_EQ(w, c.w) << c.vw << "x" << c.vh;
        EXPECT_EQ(h, c.h) << c.vw << "x" << c.vh;
    }
}

TEST(SceneClass, CreationWithAndWithoutVideo)
{
    SettingsGuard guard;
    Settings().SetFormatDuree(2);
    TSceneVideo v;
    v.FramesPerSecond = 25;
    v.Width = 720;
    v.Height = 405;
    TSceneClass s(100, 137, &v);
    EXPECT_EQ(s.DurationText, "1s 12fr");
    EXPECT_EQ(s.Thumbnail.Width, 320);
    EXPECT_EQ(s.Thumbnail.Height, 180);
    // Three bytes per pixel: a row of 320 takes 960, and there are 180 rows.
    EXPECT_EQ(s.Thumbnail.Bits.size(), 960 * 180);
    EXPECT_FALSE(s.Prepared);
    TSceneClass bare(100, 137, nullptr);
    EXPECT_TRUE(bare.DurationText.isEmpty());
    EXPECT_EQ(bare.Thumbnail.Width, 0);
}

TEST(SceneClass, PrepareGoesThroughTheHook)
{
    TSceneClass s(0, 10, nullptr);
    // With an empty hook nothing can prepare the scene, so PrepareScene() returns false.
    SetPrepareHook({});
    EXPECT_FALSE(PrepareScene(s));
    SetPrepareHook([](TSceneClass& scene) {
        scene.DatecodeText = "prêt";
        scene.Prepared = true;
    });
    EXPECT_TRUE(PrepareScene(s));
    EXPECT_TRUE(s.Prepared);
    EXPECT_EQ(s.DatecodeText, "prêt");
    SetPrepareHook({});
}

TEST(ExpandTitle, EveryCode)
{
    SettingsGuard guard;
    Settings().SetFormatDuree(2);
    Settings().SetFormatAfficherDatecode("dd/mm/yyyy hh:nn:ss");
    TSceneVideo v;
    v.FullPath = "/v/dir/clip.avi";
    v.FramesPerSecond = 25;
    v.Codec = "dvsd";
    v.PictureText = "720 x 576 (Pal 16x9)";
    v.AudioText = "PCM 192000 octets/s";
    TSceneClass s(0, 37, &v);
    s.Number = 3;
    s.TimecodeText = "00.01.02.03";
    TDateTime d = 0, t = 0;
    ASSERT_TRUE(TryEncodeDate(2024, 5, 6, d));
    ASSERT_TRUE(TryEncodeTime(7, 8, 9, 0, t));
    // Days in the whole part, time of day in the fraction, so the two encoded values simply add
    // up.
    s.Datecode = d + t;

    EXPECT_EQ(ExpandTitle("%n|%F|%p|%E|%d|%T|%c|%I|%a|%u", s, &v),
              "3|clip|/v/dir/|.avi|06/05/2024 07:08:09|00.01.02.03|dvsd|720 x 576 (Pal 16x9)|"
              "PCM 192000 octets/s|1s 12fr");
    // Expanding the datecode also stored its text in the scene, which had none when it was built.
    EXPECT_EQ(s.DatecodeText, "06/05/2024 07:08:09");
    // Without a video the template comes back untouched, codes included.
    EXPECT_EQ(ExpandTitle("%N %D", s, nullptr), "%N %D");

    ApplyDefaultTitles(s, &v);
    EXPECT_EQ(s.Title, "Scène 3: 06/05/2024 07:08:09");
    EXPECT_EQ(s.Subtitle, "Durée = 1s 12fr");

    // A prepared scene whose frame had no datecode says so instead of printing a stale date.
    s.Prepared = true;
    s.DatecodeText = "N/A";
    EXPECT_EQ(ExpandTitle("%D", s, &v), "N/A");
}

} // namespace
