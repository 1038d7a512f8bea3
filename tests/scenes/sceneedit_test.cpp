// The scene editor's changes: titles turned back into templates, scenes cut and merged, every
// scene renumbered with its custom titles kept, and the list saved and read back as the scene
// file's writer makes it.
#include "scenes/sceneedit.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "../text/qstringprint.h"
#include "files/settings.h"

using namespace kalvio;

namespace {

// Describes a video with no file behind it. Its 400 frames match the end of the last scene in the
// tests that cut. The path is a parameter because the scene file is saved beside it, which the
// save test needs inside its temporary directory.
TSceneVideo Video(const QString& path = QStringLiteral("/films/noel.avi"))
{
    TSceneVideo v;
    v.FullPath = path;
    v.FramesPerSecond = 25;
    v.FrameCount = 400;
    v.Width = 720;
    v.Height = 576;
    v.Codec = QStringLiteral("dvsd");
    v.PictureText = QStringLiteral("720 x 576 (Pal 4x3)");
    v.AudioText = QStringLiteral("PCM 192000 octets/s");
    return v;
}

// Scenes over the given bounds, dated a minute apart, titled "Scène %N: %D" / "Durée = %U".
TSceneList Scenes(const std::vector<std::pair<int32_t, int32_t>>& bounds, const TSceneVideo& video)
{
    TSceneList list;
    int n = 0;
    for (const auto& [start, end] : bounds) {
        auto s = std::make_unique<TSceneClass>(start, end, &video);
        // Number, datecode and timecode must be set before the titles are expanded, since the
        // templates read them.
        s->Number = ++n;
        // A day has 1440 minutes and .5 is noon, so scene 1 is dated 12:01 and scene 2 12:02.
        // Distinct dates let a test see which scene a title came from.
        s->Datecode = 45481.5 + n / 1440.0;
        s->TimecodeText = QStringLiteral("00.00.%1.00").arg(n, 2, 10, QChar('0'));
        s->Title = ExpandTitle(kDefaultTitleTemplate, *s, &video);
        s->Subtitle = ExpandTitle(kDefaultSubtitleTemplate, *s, &video);
        list.Add(std::move(s));
    }
    // Starts the list unmodified, so a flag found set later comes from the edit under test.
    list.Modified = false;
    return list;
}

QStringList Labels(const TSceneList& list)
{
    QStringList labels;
    for (const TSceneEntry& e : list.Entries) labels << e.Label;
    return labels;
}

// Resets the settings on both sides of each test: formats left by another test can't change the
// expected texts, and the datecode format chosen here doesn't leak out. The reset must come before
// the format is set, or it would undo it.
class SceneEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings().ResetToDefaults();
        Settings().SetFormatAfficherDatecode(QStringLiteral("ddddd tt"));
    }
    void TearDown() override { Settings().ResetToDefaults(); }
};

} // namespace

TEST_F(SceneEdit, TitlesTurnBackIntoTheirTemplates)
{
    const TSceneVideo video = Video();
    TSceneList list = Scenes({{0, 100}, {100, 200}, {200, 300}}, video);
    TSceneClass& third = list.Scene(2);
    struct Case {
        QString text, templ;
    };
    // In these cases a 3 is taken as the scene number when letters stand before it, as in
    // "Scène3", but not when one follows, as in "3b". The timecode is matched whole, so the 03
    // inside it is left alone. The codec is found although its case differs from the video's. The
    // duration is that of scene 200 to 300, 100 frames.
    const Case cases[] = {
        {"Scène 3: " + third.DatecodeText, "Scène %N: %D"},
        {"Scène3 de noel.avi", "Scène%N de %F%E"},
        {"Plan 3b, 3e essai", "Plan 3b, 3e essai"}, // a 3 glued to a letter is no number
        {"DVSD 720 x 576 (Pal 4x3) à /films/", "%C %I à %P"},
        {"Durée = " + SceneDurationText(100, 25, 0), "Durée = %U"},
        {"00.00.03.00 3", "%T %N"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UnexpandTitle(c.text, third, &video), c.templ) << c.text.toStdString();
}

TEST_F(SceneEdit, InsertingCutsTheSceneAndRenumbersKeepingCustomTitles)
{
    const TSceneVideo video = Video();
    TSceneList list = Scenes({{0, 100}, {100, 250}, {250, 400}}, video);
    list.Scene(2).Title = "Le gâteau, plan 3b"; // custom, with a 3 that is no number
    // Kept before the insertion, which moves this scene from index 1 to 2.
    const QString thirdDate = list.Scene(1).DatecodeText;

    // Both refusals must leave the list as it was: 100 already starts the second scene, and 400 is
    // the exclusive end of the last one.
    EXPECT_EQ(InsertSceneAt(list, 100, &video), -1) << "a scene starts there";
    EXPECT_EQ(InsertSceneAt(list, 400, &video), -1) << "no scene holds it";
    EXPECT_EQ(list.Count(), 3);
    EXPECT_FALSE(list.Modified);

    // Returns the index of the new scene. Scene 0 to 100 becomes 0 to 50 and 50 to 100, and the
    // scenes behind move up by one.
    EXPECT_EQ(InsertSceneAt(list, 50, &video), 1);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Scene(0).EndFrame, 50);
    EXPECT_EQ(list.Scene(1).StartFrame, 50);
    EXPECT_EQ(list.Scene(1).EndFrame, 100);
    EXPECT_TRUE(list.Modified);
    // The scene made by the cut is titled from the default template with " <<" added.
    EXPECT_EQ(list.Scene(1).Title, "Scène 2: " + list.Scene(1).DatecodeText + " <<");
    EXPECT_EQ(list.Scene(2).Title, "Scène 3: " + thirdDate) << "renumbered, its date kept";
    EXPECT_EQ(list.Scene(3).Title, "Le gâteau, plan 3b") << "custom title kept as written";
    // The label puts "Scène n: " before the title, so a default title shows its number twice.
    EXPECT_EQ(Labels(list).mid(2), (QStringList{"Scène 3: Scène 3: " + thirdDate, "Scène 4: Le gâteau, plan 3b"}));
}

TEST_F(SceneEdit, DeletingMergesIntoTheSceneBefore)
{
    const TSceneVideo video = Video();
    TSceneList list = Scenes({{0, 100}, {100, 250}}, video);
    // Index 0 has no scene before it to take its frames, and index 2 is one past the end of this
    // list.
    EXPECT_FALSE(DeleteScene(list, 0, &video)) << "the first scene stays";
    EXPECT_FALSE(DeleteScene(list, 2, &video));
    EXPECT_EQ(list.Count(), 2);
    ASSERT_TRUE(DeleteScene(list, 1, &video));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Scene(0).StartFrame, 0);
    EXPECT_EQ(list.Scene(0).EndFrame, 250);
    EXPECT_EQ(list.Scene(0).DurationText, SceneDurationText(250, 25, 0));
    EXPECT_EQ(list.Scene(0).EndText, SceneEndText(250, 25));
    // The old subtitle held the duration of 100 frames. It has to be recognised as %U and expanded
    // for all 250, or it would contradict the new bounds.
    EXPECT_EQ(list.Scene(0).Subtitle, "Durée = " + SceneDurationText(250, 25, 0)) << "%U expanded again";
    EXPECT_TRUE(list.Modified);
}

// Edited, saved and read back: the file is the one the writer makes of the same scenes.
TEST_F(SceneEdit, SavedListReadsBackAsTheWriterWroteIt)
{
    QTemporaryDir dir;
    const TSceneVideo video = Video(dir.filePath("noel.avi"));
    TSceneList edited = Scenes({{0, 100}, {100, 250}, {250, 400}}, video);
    edited.VideoPath = video.FullPath;
    // The cut at 300 makes four scenes; deleting index 1 then gives 100 to 250 to the first. What
    // is saved is 0 to 250, 250 to 300 and 300 to 400.
    ASSERT_EQ(InsertSceneAt(edited, 300, &video), 3);
    ASSERT_TRUE(DeleteScene(edited, 1, &video));
    ASSERT_TRUE(edited.Save());
    QFile scn(dir.filePath("noel.scn"));
    ASSERT_TRUE(scn.open(QIODevice::ReadOnly));
    const QByteArray saved = scn.readAll();
    scn.close();

    TSceneList read;
    ASSERT_TRUE(ReadSceneFile(dir.filePath("noel.scn"), read, &video));
    ASSERT_EQ(read.Count(), 3);
    EXPECT_EQ(Labels(read), Labels(edited));
    // Points the second Save() at the same noel.scn, so the file compared below is the one
    // rewritten from the scenes read back.
    read.VideoPath = video.FullPath;
    ASSERT_TRUE(read.Save());
    ASSERT_TRUE(scn.open(QIODevice::ReadOnly));
    EXPECT_EQ(scn.readAll(), saved) << "byte-identical";
}
