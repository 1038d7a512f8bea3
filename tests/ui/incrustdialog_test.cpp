// The overlay's dialog on a generated clip: each control sets its setting and changes the picture
// shown; the rules of the sizes, the outline, the position and the custom templates; opening and
// closing the overlay's editing; the settings applied before the dialog is first made.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include "../text/qstringprint.h"
#include "commands/commandsession.h"
#include "dvclip.h"
#include "files/settings.h"
#include "framework/abstractaction.h"
#include "files/fileentry.h"
#include "framework/checkaction.h"
#include "framework/valueactions.h"
#include "text/dateformat.h"
#include "text/datetime.h"
#include "files/listedfile.h"
#include "ui/actions/actionids.h"
#include "ui/dialogs/editincrustform.h"
#include "ui/panes/videoview.h"
#include "windowtesting.h"

using namespace kalvio;
using namespace kalvio::fixtures;
using namespace kalvio::windowtesting;

TEST(IncrustPreview, CodesAreFilledInAnyCase)
{
    TDateTime date = 0;
    ASSERT_TRUE(TryEncodeDateTime(2024, 7, 8, 19, 55, 58, 0, date));
    const auto [one, two] = IncrustPreviewLines("%d1 / %T", "le %D2", "yyyy", "hh:nn", date, "1:02:03:04");
    EXPECT_EQ(one, "2024 / 1:02:03:04");
    EXPECT_EQ(two, "le 19:55");
    // The list starts with -1, the size the dialog shows as "auto", and the 17 entries include it.
    EXPECT_EQ(IncrustFontSizes().first(), -1);
    EXPECT_EQ(IncrustFontSizes().size(), 17);
}

namespace {

// Each test gets its own folder, clip and window. The window is the last member, so it is
// destroyed first, while the scripted answers and the folder still exist.
class IncrustDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings() is reached without a window, so a value set by an earlier test of the same
        // process would otherwise be there when this one starts.
        Settings().ResetToDefaults();
        clip = dir.filePath("clip.avi");
        ClipSpec clipSpec;
        clipSpec.frames = 50;
        clipSpec.pictureCycle = 5;
        ASSERT_TRUE(WriteDVClip(clip, clipSpec));
        window = OpenWindow(dir, {clip}, answers);
        ASSERT_TRUE(window);
        // The picture is awaited as well as the list: the tests compare the picture shown before
        // and after a change, and against a null image the first frame drawn would pass for a
        // change.
        ASSERT_TRUE(
            WaitFor([&] { return window->Session().List().Count() == 1 && !window->Video().Picture().isNull(); }));
    }
    void TearDown() override
    {
        // googletest runs TearDown even after an ASSERT has failed in SetUp, so there may be no
        // window yet.
        if (window) window->close();
    }
    // Looks a control up by type and object name. It goes through Form(), which makes the dialog,
    // so it must not be called while a test still relies on the dialog not being there.
    template <class T> T* Control(const char* name)
    {
        T* control = Form().findChild<T*>(name);
        EXPECT_TRUE(control) << name;
        return control;
    }
    // The dialog, made by the window when first asked for.
    TEditIncrustForm& Form() { return window->IncrustForm(); }
    // Searches the window's children instead of calling Form(), which would make the dialog and so
    // change the answer.
    bool FormMade() const { return window->findChild<QWidget*>("EditIncrustForm") != nullptr; }
    void Edit(bool on)
    {
        // Triggering the action toggles it, so it is triggered only when its state differs:
        // Edit(true) called twice leaves the editing on.
        auto& editing = window->Registry().Get<TCheckAction>(ids::caEditerIncrust);
        if (editing.Checked() != on) window->Action(ids::caEditerIncrust)->trigger();
    }

    QTemporaryDir dir;
    QString clip;
    ScriptedDialogs answers;
    std::unique_ptr<TUIForm> window;
};

} // namespace

// Editing is opened and closed by three routes, the action, the dialog's own close and the corner
// handle, and after each the dialog, the sliders or the action must agree with it.
TEST_F(IncrustDialog, EditingShowsTheDialogAndTheSlidersAndClosingEndsIt)
{
    TVueFrame& view = window->Video();
    auto* stamp = view.findChild<QLabel*>("labTimeStamp");
    auto* horizontal = view.findChild<QSlider*>("incrustHorz");
    auto* vertical = view.findChild<QSlider*>("incrustVert");
    EXPECT_FALSE(horizontal->isVisible());
    Edit(true);
    EXPECT_TRUE(Form().isVisible());
    EXPECT_FALSE(stamp->isVisible());
    EXPECT_TRUE(horizontal->isVisible() && vertical->isVisible());
    EXPECT_TRUE(Settings().DisplayInlay()) << "the overlay is shown while it is edited";
    EXPECT_EQ(window->Action(ids::caEditerIncrust)->text(), "Arrêter l'édition d'incrustation");
    // Closing the window ends the editing.
    Form().close();
    // The action must be unchecked although it was not the one used to close the dialog; left
    // checked, its next trigger would end an editing that is already over.
    EXPECT_FALSE(window->Registry().Get<TCheckAction>(ids::caEditerIncrust).Checked());
    EXPECT_FALSE(horizontal->isVisible());
    EXPECT_TRUE(stamp->isVisible());
    // The corner handle toggles it.
    auto* corner = view.findChild<QLabel*>("Shape1");
    ASSERT_TRUE(corner && corner->isVisible());
    QTest::mouseClick(corner, Qt::LeftButton);
    EXPECT_TRUE(Form().isVisible());
    QTest::mouseClick(corner, Qt::LeftButton);
    EXPECT_FALSE(Form().isVisible());
}

// Each control: its setting, and a picture that is not the one shown before.
TEST_F(IncrustDialog, EachControlSetsItsSettingAndRedrawsThePicture)
{
    // The steps rely on the editing being on: the overlay is then drawn all the time, so a changed
    // setting can be seen in the paused picture.
    Edit(true);
    TVueFrame& view = window->Video();
    // The answer the colour chooser will give in the "colour" step. The setting keeps red in its
    // lowest byte, so QColor(255, 0, 0) is stored as 0x0000FF.
    answers.color = QColor(255, 0, 0);
    struct Step {
        const char* name;
        std::function<void()> act;
        std::function<bool()> stored;
        bool redraws = true;
    };
    // The steps run in this order on one window and build on each other: "template" appends to the
    // custom line that "custom" has just put in use, and "subtitle" must bring X back to 500 from
    // the 300 set by "position". The vertical slider runs opposite to its setting, so 700 on it is
    // stored as 1000 - 700 = 300.
    const std::vector<Step> steps = {
        {"size 36", [&] { Control<QComboBox>("size")->activated(Control<QComboBox>("size")->findText("36")); },
         [] { return Settings().IncrustFont().size == 36; }},
        {"bold", [&] { Control<QToolButton>("bold")->click(); }, [] { return Settings().IncrustFont().bold; }},
        {"italic", [&] { Control<QToolButton>("italic")->click(); }, [] { return Settings().IncrustFont().italic; }},
        {"colour", [&] { Control<QToolButton>("color")->click(); },
         [] { return Settings().IncrustFont().color == 0x0000FF; }},
        {"right", [&] { Control<QToolButton>("align2")->click(); },
         [&] { return window->Session().Catalogue().IncrustAlignment == 2; }},
        {"border", [&] { Control<QToolButton>("border")->menu()->actions().at(5)->trigger(); },
         [] { return Settings().BorderSize() == 5; }},
        {"position", [&] { view.findChild<QSlider*>("incrustHorz")->setValue(300); },
         [] { return Settings().IncrustX() == 300; }},
        {"height", [&] { view.findChild<QSlider*>("incrustVert")->setValue(700); },
         [] { return Settings().IncrustY() == 300; }},
        {"date picture", [&] { Control<QComboBox>("format1")->setCurrentText("d mmm yyyy"); },
         [] { return Settings().FormatDatecode1() == "d mmm yyyy"; }},
        {"timecode", [&] { Control<QToolButton>("content1")->click(); }, [] { return Settings().WhatIncrust() == 1; }},
        {"custom", [&] { Form().findChildren<QRadioButton*>().at(2)->click(); },
         [] { return Settings().WhatIncrust() == 2; }},
        {"template", [&] { QTest::keyClicks(Control<QLineEdit>("perso1"), " %F"); },
         [] { return Settings().IncrustPerso1() == "Votre modèle ici %F"; }},
        {"subtitle", [&] { Control<QToolButton>("align3")->click(); },
         [&] { return window->Session().Catalogue().IncrustAlignment == 3 && Settings().IncrustX() == 500; }},
        // The timing does not change a picture while the overlay is edited (it shows all the time).
        {"once", [&] { Form().findChildren<QRadioButton*>().at(4)->click(); },
         [] { return Settings().WhenIncrust() == 1; }, false},
        {"duration", [&] { Control<QSpinBox>("duration")->setValue(9); },
         [] { return Settings().DureeIncrustation() == 9; }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const QImage before = view.Picture();
        s.act();
        // The setting is checked at once, without waiting, while the picture is drawn later and
        // has to be awaited.
        EXPECT_TRUE(s.stored());
        if (s.redraws) EXPECT_TRUE(WaitFor([&] { return view.Picture() != before; }, 10000));
    }
    // A drag on the picture moves the overlay to the mouse.
    QWidget& picture = view.Window();
    // Positions are in thousandths of the picture: a quarter of the width gives 250 and half of
    // the height 500. The margin of 5 absorbs the rounding to whole pixels. The press alone has to
    // place the overlay, as no move is sent before the release.
    QTest::mousePress(&picture, Qt::LeftButton, {}, QPoint(picture.width() / 4, picture.height() / 2));
    QTest::mouseRelease(&picture, Qt::LeftButton, {}, QPoint(picture.width() / 4, picture.height() / 2));
    EXPECT_NEAR(Settings().IncrustX(), 250, 5);
    EXPECT_NEAR(Settings().IncrustY(), 500, 5);
    EXPECT_FALSE(window->Session().PlaybackModule().Playing()) << "a paused video pauses again after the drag";
}

// The window starts without the dialog (its font list reads every font of the system); what is
// applied meanwhile moves and draws the overlay all the same, and shows in the dialog once made.
TEST_F(IncrustDialog, SettingsAppliedBeforeTheDialogIsMadeAreDrawnAndShowInIt)
{
    // Up to the FormMade() check everything goes through the actions and the video view; a call of
    // Form() or Control() here would make the dialog and defeat the test.
    TVueFrame& view = window->Video();
    const QImage plain = view.Picture();
    window->Registry().Get<TCheckAction>(ids::caAfficherIncrustation).SetChecked(true);
    ASSERT_TRUE(WaitFor([&] { return view.Picture() != plain; }, 10000)) << "the overlay drawn";
    // A second reference, taken once the overlay is drawn, so that the next change can only come
    // from moving it.
    const QImage before = view.Picture();
    window->Action(ids::iaIncrustX)->ApplyText("300");
    EXPECT_EQ(view.findChild<QSlider*>("incrustHorz")->value(), 300);
    EXPECT_TRUE(WaitFor([&] { return view.Picture() != before; }, 10000)) << "the overlay moved";
    window->Action(ids::waPerso1)->ApplyText("Noël %F");
    // The value 2 must later check radio button 5: the first three buttons choose the content, so
    // the timing values start at index 3, and 3 + 2 = 5.
    window->Action(ids::iaWhenIncrust)->ApplyText("2");
    EXPECT_FALSE(FormMade());

    Edit(true);
    ASSERT_TRUE(FormMade());
    EXPECT_TRUE(Form().isVisible());
    EXPECT_EQ(Control<QLineEdit>("perso1")->text(), "Noël %F");
    EXPECT_TRUE(Form().findChildren<QRadioButton*>().at(5)->isChecked()) << "at each new scene";
    // Made, the dialog hears the settings as the window did.
    window->Action(ids::waPerso1)->ApplyText("Été");
    EXPECT_EQ(Control<QLineEdit>("perso1")->text(), "Été");
}

TEST_F(IncrustDialog, TheRulesOfSizesOutlinePositionAndTemplates)
{
    Edit(true);
    auto* size = Control<QComboBox>("size");
    // Emitting activated() does what a user's choice does, but does not itself select the entry in
    // the box. The text "20" read below therefore shows the dialog following the setting.
    size->activated(0);
    EXPECT_EQ(Settings().IncrustFont().size, -1) << "auto";
    size->activated(size->findText("20"));
    EXPECT_EQ(size->currentText(), "20");
    // The other direction, from the setting to the box. The whole font is copied and only its size
    // changed, so the other attributes stay as they are.
    TIncrustFont font = Settings().IncrustFont();
    font.size = -1;
    window->Registry().Get<TFontAction>(ids::faIncrustFont).SetValue(font);
    EXPECT_EQ(size->currentText(), "auto");

    // The 4 is set first to tell a refusal from a clamp: 6 leaves the 4 in place and does not
    // become 5, the size the menu's item 5 sets.
    window->Action(ids::iaBorderSize)->ApplyText("4");
    window->Action(ids::iaBorderSize)->ApplyText("6");
    EXPECT_EQ(Settings().BorderSize(), 4) << "6 is refused";
    EXPECT_EQ(Control<QToolButton>("border")->text(), "4");

    // Unlike the outline, the position is clamped: 1200 becomes 1000, and the reversed slider then
    // stands at 1000 - 1000 = 0.
    window->Action(ids::iaIncrustY)->ApplyText("1200");
    EXPECT_EQ(Settings().IncrustY(), 1000);
    EXPECT_EQ(window->Video().findChild<QSlider*>("incrustVert")->value(), 0);

    // The previews: the clip's date in the two pictures; a custom line 2 with "%d" and "%F".
    window->Action(ids::waperso2)->ApplyText("%d le %F");
    // The expected text is built with the current date picture, so the test holds whatever the
    // default picture is.
    const QString date2 = FormatDateTimeOr(Settings().FormatDatecode2(),
                                           ToDateTime(QDateTime(QDate(2024, 7, 8), QTime(19, 55, 58))), "?");
    EXPECT_EQ(Control<QLineEdit>("perso2")->text(), "%d le %F");
    EXPECT_EQ(Control<QLabel>("preview2")->text().section('\n', 1), date2 + " le clip");
    EXPECT_EQ(Control<QLabel>("preview1")->text(), "\n" + TaviFichier(clip).TimecodeText())
        << "the timecode alone, on line 2";
    EXPECT_TRUE(Control<QLabel>("preview0")->text().endsWith('\n' + date2));
}
