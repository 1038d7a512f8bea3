// The overlay settings handed to the overlay, the detector and the shared display texts.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "analysis/displaysettings.h"
#include "analysis/datecodedetector.h"
#include "commands/overlaysettings.h"
#include "files/fileentry.h"
#include "files/settings.h"
#include "analysis/overlay.h"

using namespace kalvio;

namespace {

// The tests share one fixture because the display settings are shared by the whole program:
// whatever a test applies must be undone. The entry is named Vacances.avi, so a name code gives
// "Vacances", and name plus extension gives "Vacances.avi".
class IncrustSettings : public testing::Test {
protected:
    void SetUp() override
    {
        SetDisplaySettings(TDisplaySettings{});
        const QString path = dir.filePath(QStringLiteral("Vacances.avi"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The expected texts draw only on the file's name, so the content need not be playable.
        f.write("not a video");
        f.close();
        entry = std::make_unique<TaviFichier>(path);
    }
    // The reset is repeated after each test so that templates and formats applied here don't reach
    // a test that runs later.
    void TearDown() override { SetDisplaySettings(TDisplaySettings{}); }

    // Declared before the entry: members are destroyed in reverse order, so the entry goes before
    // its directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<TaviFichier> entry;
};

} // namespace

TEST_F(IncrustSettings, WhatIncrustChoosesTheLineTemplates)
{
    struct Case {
        int what;
        const char* perso1;
        const char* perso2;
        bool withEntry;
        const char* line1;
        const char* line2;
    };
    const Case cases[] = {
        {0, "x", "y", true, "%D1", "%D2"},
        {1, "x", "y", true, "", "%T"},
        {2, "Votre modèle ici", "avec datecode=%D, timecode=%T, etc...", false, "Votre modèle ici",
         "avec datecode=%D2, timecode=%T, etc..."},
        {2, "%D", "%d le %F", false, "%D1", "%D2 le %F"},
        {2, "%D", "%d le %F", true, "%D1", "%D2 le Vacances"},
        // Codes already numbered stay as they are; the file codes are filled once.
        {2, "%d2 %F%E", "%D1 %t %x", true, "%D2 Vacances.avi", "%D1 %t %x"},
    };
    for (const Case& c : cases) {
        TSettingValues settings = DefaultSettingValues();
        settings.WhatIncrust = c.what;
        settings.IncrustPerso1 = QString::fromUtf8(c.perso1);
        settings.IncrustPerso2 = QString::fromUtf8(c.perso2);
        QString line1, line2;
        // Without an entry there is no name to fill in, so "%F" stays in the template.
        OverlayLineTemplates(settings, c.withEntry ? entry.get() : nullptr, line1, line2);
        EXPECT_EQ(line1, QString::fromUtf8(c.line1)) << c.what << " " << c.perso1;
        EXPECT_EQ(line2, QString::fromUtf8(c.line2)) << c.what << " " << c.perso2;
    }
}

TEST_F(IncrustSettings, PlaybackTakesEverySetting)
{
    TSettingValues settings = DefaultSettingValues();
    settings.WhatIncrust = 2;
    settings.IncrustPerso1 = QStringLiteral("%F");
    settings.IncrustPerso2 = QStringLiteral("%D %T");
    settings.FormatDatecode1 = QStringLiteral("dddddd");
    settings.FormatDatecode2 = QStringLiteral("hh:nn");
    settings.WhenIncrust = 3;
    settings.DureeIncrustation = 2;
    settings.BorderSize = 4;
    settings.IncrustX = 100;
    settings.IncrustY = 250;
    // A size of -1 turns automatic sizing on, which gives -21 for the 576-line picture started
    // below.
    settings.IncrustFont.size = -1;
    settings.IncrustFont.bold = true;
    settings.IncrustFont.italic = true;
    settings.IncrustFont.color = 0x0000FF; // red, as 0x00BBGGRR

    Tdv_Superposer overlay;
    // 400000 is the frame duration in 100-ns units, 40 ms, so 25 frames per second.
    ASSERT_TRUE(overlay.Start(720, 576, 400000));
    Tdv_sceneDetect detector;
    ApplyPlaybackIncrust(settings, 3, entry.get(), 25, overlay, detector);

    const TDisplaySettings shown = DisplaySettings();
    EXPECT_EQ(shown.lineTemplate1, QStringLiteral("Vacances"));
    EXPECT_EQ(shown.lineTemplate2, QStringLiteral("%D2 %T"));
    EXPECT_EQ(shown.dateFormat1, QStringLiteral("dddddd"));
    EXPECT_EQ(shown.dateFormat2, QStringLiteral("hh:nn"));

    EXPECT_EQ(overlay.PosX(), 100);
    EXPECT_EQ(overlay.PosY(), 250);
    EXPECT_EQ(overlay.Alignment(), 3); // given after the position, the subtitle alignment stays
    EXPECT_EQ(overlay.When(), 3);
    // The duration is set in seconds but kept in frames: 2 s × 25 = 50. The detector gets the same
    // count.
    EXPECT_EQ(overlay.DurationFrames(), 50);
    EXPECT_EQ(overlay.BorderSize(), 4);
    EXPECT_TRUE(overlay.AutoSize());
    EXPECT_EQ(overlay.FontSize(), -21);
    EXPECT_TRUE(overlay.Font().bold());
    EXPECT_TRUE(overlay.Font().italic());
    EXPECT_EQ(overlay.FontColor(), QColor(255, 0, 0));

    EXPECT_EQ(detector.DisplayMode(), 3);
    EXPECT_EQ(detector.DisplayFrames(), 50);
}

// The display mode and border are set to non-zero values on purpose: the overlay must still report
// 0 for both, which shows that the placement call leaves them alone.
TEST_F(IncrustSettings, ConversionsTakeOnlyPlacementAndFont)
{
    TSettingValues settings = DefaultSettingValues();
    settings.WhenIncrust = 1;
    settings.BorderSize = 3;
    settings.IncrustFont.size = 20;
    Tdv_Superposer overlay;
    ApplyIncrustPlacement(settings, 0, overlay);
    // No position is set in this test, so 920 is the default on both axes.
    EXPECT_EQ(overlay.PosX(), 920);
    EXPECT_EQ(overlay.PosY(), 920);
    EXPECT_EQ(overlay.Alignment(), 0);
    EXPECT_EQ(overlay.FontSize(), 20);
    // A positive size is used as given and leaves automatic sizing off.
    EXPECT_FALSE(overlay.AutoSize());
    EXPECT_EQ(overlay.When(), 0);
    EXPECT_EQ(overlay.BorderSize(), 0);
}
