// The dialogs that give the valued commands their value: the time shift arithmetic (simple and
// advanced, across midnight and a year, "Mettre à 0", "Annuler"), the datecode entry, the
// interval that only takes a whole number above 0, the codec and the frame rate chosen from the
// file; then each run from the window on a generated clip, down to the file it changes.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cmath>

#include "../text/qstringprint.h"
#include "analysis/displaysettings.h"
#include "commands/commandsession.h"
#include "dvclip.h"
#include "files/fileentry.h"
#include "files/settings.h"
#include "framework/abstractaction.h"
#include "scenes/scenefile.h"
#include "ui/actions/actionids.h"
#include "ui/dialogs/codecform.h"
#include "ui/dialogs/decalageform.h"
#include "ui/dialogs/frequenceform.h"
#include "ui/dialogs/intervalleform.h"
#include "ui/dialogs/introduireform.h"
#include "ui/dialogs/timeshift.h"
#include "ui/windows/riffform.h"
#include "windowtesting.h"

using namespace kalvio;
using namespace kalvio::fixtures;
using namespace kalvio::windowtesting;

namespace {

// An instant as a number of days, with the time of day as the fraction: noon adds 0.5. An
// impossible date is recorded as a failure by the EXPECT, and the function still returns.
TDateTime At(int y, int mo, int d, int h, int mi, int s)
{
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, 0, v));
    return v;
}

// The whole part of an instant at midnight, the form in which the date field of TTimeShiftFields
// is given.
int Day(int y, int mo, int d) { return int(At(y, mo, d, 0, 0, 0)); }

// One second as a fraction of a day, to turn the seconds in the tables into the days that shifts
// are measured in.
constexpr double kSecond = 1.0 / 86400;

} // namespace

TEST(TimeShift, TheTextOfAShift)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // Whole hours below a day give the short text. 93600 seconds are 26 hours and give the long
    // one with 1 day and 2 hours, as does 90, which has minutes and seconds. 0.4 rounds to no
    // shift. For -90 the minus stands before the minutes and the seconds, while the hours stay 00.
    for (const Case& c : {Case{-7200, "-2 heures"}, Case{93600, "1 jours 02h 00m 00s"}, Case{90, "0 jours 00h 01m 30s"},
                          Case{0, "0 heures"}, Case{0.4, "0 heures"}, Case{-90, "0 jours 00h -01m -30s"}}) {
        TTimeShiftEdit edit;
        edit.Start(At(2024, 7, 8, 10, 0, 0), c.seconds * kSecond, true);
        EXPECT_EQ(edit.ShiftText(), c.text) << c.seconds;
    }
}

// What the fields show and the shift they give, in both modes.
TEST(TimeShift, FieldsAndShiftInBothModes)
{
    // One row is an opening of the editor and at most one change: the recorded instant, the shift
    // it opens with, the mode, what is altered, then the shift and the fields that must result.
    // Without a change the row checks the opening alone.
    struct Case {
        const char* name;
        TDateTime recorded;
        double startShift; // days
        bool advanced;
        std::function<void(TTimeShiftFields&)> change;
        double shiftSeconds;
        TTimeShiftFields shown;
    };
    const TDateTime morning = At(2024, 7, 8, 10, 0, 0);
    const TDateTime lateEvening = At(2024, 7, 8, 23, 30, 0);
    const TDateTime newYearsEve = At(2024, 12, 31, 23, 59, 30);
    // The simple mode drops what is below an hour: 5400 seconds, an hour and a half, open as 3600.
    // The hours field is held at 23, so 40 from 10:00 gives 9:00 the next day. The advanced mode
    // works to the second, and 90.4 seconds open as 90.
    const Case cases[] = {
        {"two hours back",
         morning,
         0,
         false,
         [](TTimeShiftFields& f) { f.hours = -2; },
         -7200,
         {Day(2024, 7, 8), 8, 0, 0, -2}},
        {"the simple mode keeps whole hours of a shift",
         morning,
         5400 * kSecond,
         false,
         nullptr,
         3600,
         {Day(2024, 7, 8), 11, 0, 0, 1}},
        {"past midnight the hours count on",
         lateEvening,
         0,
         false,
         [](TTimeShiftFields& f) { f.hours = 2; },
         7200,
         {Day(2024, 7, 9), 1, 30, 0, 2}},
        {"a shift across midnight opens as it is",
         lateEvening,
         7200 * kSecond,
         false,
         nullptr,
         7200,
         {Day(2024, 7, 9), 1, 30, 0, 2}},
        {"the hours field stops at 23",
         morning,
         0,
         false,
         [](TTimeShiftFields& f) { f.hours = 40; },
         23 * 3600,
         {Day(2024, 7, 9), 9, 0, 0, 23}},
        {"advanced: the date and time given",
         morning,
         0,
         true,
         [](TTimeShiftFields& f) {
             // From the 8th at 10:00 to the 9th at 12:00 is 26 hours, or 93600 seconds. The shift
             // is kept in full, while the hours field shows its limit of 23.
             f.date = Day(2024, 7, 9);
             f.hour = 12;
         },
         93600,
         {Day(2024, 7, 9), 12, 0, 0, 23}},
        {"advanced: across a year",
         newYearsEve,
         0,
         true,
         [](TTimeShiftFields& f) {
             // From 23:59:30 to 00:00:40 is 70 seconds, over midnight and the year's end. The
             // hours field reads 1 for it, the clock going from hour 23 to hour 0; the 90 seconds
             // of the next row stay within hour 10 and read 0.
             f.date = Day(2025, 1, 1);
             f.hour = 0;
             f.minute = 0;
             f.second = 40;
         },
         70,
         {Day(2025, 1, 1), 0, 0, 40, 1}},
        {"advanced: a shift opens to the second",
         morning,
         90.4 * kSecond,
         true,
         nullptr,
         90,
         {Day(2024, 7, 8), 10, 1, 30, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTimeShiftEdit edit;
        edit.Start(c.recorded, c.startShift, c.advanced);
        if (c.change) {
            // The change starts from the fields as shown, so what it does not touch keeps its
            // value, as when a user edits a single field.
            TTimeShiftFields f = edit.Fields();
            c.change(f);
            edit.Change(f, c.advanced);
        }
        // Compared with a tolerance, as a number of seconds kept as a fraction of a day does not
        // come back exactly.
        EXPECT_NEAR(edit.Shift() * 86400, c.shiftSeconds, 1e-6);
        EXPECT_EQ(edit.Fields(), c.shown);
        EXPECT_NEAR(edit.Corrected(), c.recorded + edit.Shift(), 1e-12);
        // "Mettre à 0": the recorded instant again.
        edit.Reset(c.advanced);
        // Compared exactly: the reset gives a true zero and not a small remainder of the shift
        // before it.
        EXPECT_EQ(edit.Shift(), 0);
        EXPECT_EQ(edit.ShiftText(), "0 heures");
    }
}

// The dialog: every change is heard as the shift to show; "Annuler" takes back the one committed.
TEST(TimeShift, TheDialogCommitsOnOkAndTakesBackOnCancel)
{
    TDecalageForm form;
    QList<double> heard;
    // Each shift heard is turned into hours and rounded to a thousandth, so that the list can be
    // searched for 7 or -5 by plain equality.
    TConnection listening =
        form.OnShiftChanged.Connect([&](TDateTime shift) { heard << std::round(shift * 24 * 1000) / 1000; });
    auto* hours = form.findChild<QSpinBox*>("hours");
    auto* result = form.findChild<QLabel*>("result");
    ASSERT_TRUE(hours && result);
    const TDateTime recorded = At(2024, 7, 8, 10, 0, 0);

    form.Prepare(recorded, 0);
    form.show();
    // Setting the value emits the spin box's change signal, so the form reacts as it does to a
    // user's input.
    hours->setValue(3);
    EXPECT_EQ(result->text(), "3 heures");
    // Accepting is what commits: from here on 3 hours is the shift that a later cancel returns to.
    form.accept();
    EXPECT_NEAR(form.CommittedShift() * 24, 3, 1e-9);

    // The second opening starts from the committed shift, so the field has to show 3 before
    // anything is edited.
    form.Prepare(recorded, form.CommittedShift());
    form.show();
    EXPECT_EQ(hours->value(), 3);
    hours->setValue(-5);
    EXPECT_EQ(result->text(), "-5 heures");
    // The zero button is an edit like the others. It commits nothing, which is why the cancel
    // below goes back to 3 and not to 0.
    form.findChild<QPushButton*>("zero")->click();
    EXPECT_EQ(hours->value(), 0);
    EXPECT_EQ(result->text(), "0 heures");
    hours->setValue(7);
    // The uncommitted 7 is dropped. The form also announces the committed shift once more, so a
    // listener that followed the edits returns to it: the last value heard is 3.
    form.reject();
    EXPECT_NEAR(form.Shift() * 24, 3, 1e-9) << "the committed shift";
    ASSERT_FALSE(heard.isEmpty());
    EXPECT_EQ(heard.last(), 3) << "the picture goes back to it";
    EXPECT_TRUE(heard.contains(7) && heard.contains(-5)) << "and followed the edits";

    // "Avancé" shows the date and time instead of the hours, and is heard.
    QList<bool> advanced;
    TConnection advancedHeard = form.OnAdvancedChanged.Connect([&](bool on) { advanced << on; });
    form.show();
    // The form was hidden by the cancel, so it is shown again first; isVisible() would otherwise
    // be false for the date as well.
    form.findChild<QCheckBox*>("advanced")->click();
    EXPECT_TRUE(form.Advanced());
    EXPECT_TRUE(form.findChild<QDateEdit*>("date")->isVisible());
    EXPECT_FALSE(hours->isVisible());
    EXPECT_EQ(advanced, QList<bool>{true});
    // The committed 3 hours put the time at 13:00; with the minutes at 30 it is 13:30, three and a
    // half hours after the recorded 10:00, and the text takes its long form.
    form.findChild<QSpinBox*>("minute")->setValue(30);
    EXPECT_EQ(result->text(), "0 jours 03h 30m 00s");
    form.reject();
}

TEST(ValueDialogs, TheDatecodeEntryAddsItsFields)
{
    TIntroduireForm form;
    const TDateTime start = At(2024, 7, 8, 19, 55, 58);
    form.SetValue(start);
    EXPECT_NEAR(form.Value(), start, 1e-9);
    // The hour and the date are changed, while the minute and second set by SetValue remain:
    // 19:55:58 becomes 20:55:58 on the new date.
    form.findChild<QSpinBox*>("hour")->setValue(20);
    form.findChild<QDateEdit*>("date")->setDate(QDate(2025, 1, 1));
    EXPECT_NEAR(form.Value(), At(2025, 1, 1, 20, 55, 58), 1e-9);
    // The last second of a leap day: the fields must not spill into the 1st of March. The
    // tolerance of 1e-9 day is about a tenth of a millisecond.
    EXPECT_NEAR(DateTimeOfFields(Day(2000, 2, 29), 23, 59, 59), At(2000, 2, 29, 23, 59, 59), 1e-9);
}

TEST(ValueDialogs, TheIntervalTakesAWholeNumberAboveZeroOnly)
{
    TIntervalleForm form;
    auto* field = form.findChild<QLineEdit*>("interval");
    auto* apply = form.findChild<QPushButton*>("apply");
    auto* refused = form.findChild<QLabel*>("refused");
    // The number passed is the proposal while nothing has yet been accepted in the form.
    form.Prepare(20);
    EXPECT_EQ(field->text(), "20");
    form.show();
    // Not a number, zero, negative, a fraction and empty. After each refusal the form is still
    // open and usable, so the next text can be tried in it.
    for (const char* text : {"abc", "0", "-5", "2.5", ""}) {
        SCOPED_TRACE(text);
        field->setText(text);
        apply->click();
        EXPECT_TRUE(form.isVisible()) << "the dialog stays open";
        EXPECT_TRUE(refused->isVisible());
    }
    // Surrounding spaces are accepted, and the form closes on the value 15.
    field->setText(" 15 ");
    apply->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Value(), 15);
    // Proposed again until the program ends, whatever the option says.
    form.Prepare(20);
    // The 15 accepted before wins over the 20 passed in.
    EXPECT_EQ(field->text(), "15");
    EXPECT_EQ(IntervalOfText(" 7 "), 7);
    // A number followed by something else is not read as far as it goes: the whole text is
    // refused, and 0, which is no valid interval, says so.
    EXPECT_EQ(IntervalOfText("7s"), 0);
}

TEST(ValueDialogs, TheCodecChoiceComesFromTheFileOnce)
{
    struct Choice {
        const char* codec;
        TCodecChoice choice;
    };
    // The named codecs are recognised whatever their case. Another codec, or none at all, falls
    // under Custom.
    for (const Choice& c :
         {Choice{"dvsd", TCodecChoice::Dvsd}, Choice{"DVSD", TCodecChoice::Dvsd}, Choice{"dsvd", TCodecChoice::Dsvd},
          Choice{"CDVC", TCodecChoice::Cdvc}, Choice{"cdvc", TCodecChoice::Cdvc}, Choice{"MJPG", TCodecChoice::Custom},
          Choice{"", TCodecChoice::Custom}})
        EXPECT_EQ(CodecChoiceOf(c.codec), c.choice) << c.codec;
    // For a named choice the typed text is ignored, here "x", and the codec comes back in its
    // fixed spelling.
    EXPECT_EQ(CodecOfChoice(TCodecChoice::Dvsd, "x"), "dvsd");
    EXPECT_EQ(CodecOfChoice(TCodecChoice::Cdvc, "x"), "CDVC");
    // A typed codec is brought to four characters: "ab" is filled up with two spaces, and "abcdef"
    // is cut after "abcd".
    EXPECT_EQ(CodecOfChoice(TCodecChoice::Custom, "ab"), "ab  ");
    EXPECT_EQ(CodecOfChoice(TCodecChoice::Custom, "abcdef"), "abcd");

    TCodecForm form;
    auto* custom = form.findChild<QLineEdit*>("custom");
    // The first file decides the choice, and its codec fills the custom field because it is none
    // of the named ones.
    form.Prepare("MJPG");
    EXPECT_EQ(form.Choice(), TCodecChoice::Custom);
    EXPECT_EQ(custom->text(), "MJPG");
    EXPECT_TRUE(custom->isEnabled());
    EXPECT_EQ(form.Value(), "MJPG");
    // A choice made stays for the next file.
    form.Prepare("dvsd");
    // This file's dvsd would have given Dvsd on a fresh form; the choice already made is kept
    // instead.
    EXPECT_EQ(form.Choice(), TCodecChoice::Custom);
    form.SetChoice(TCodecChoice::Dsvd);
    EXPECT_FALSE(custom->isEnabled());
    EXPECT_EQ(form.Value(), "dsvd");
}

TEST(ValueDialogs, TheFrameRateChoiceComesFromTheFile)
{
    struct Choice {
        double rate;
        TRateChoice choice;
    };
    // 30000/1001 is about 29.97003 and counts as NTSC together with 29.97, so the match allows a
    // small difference. It is narrower than a hundredth: 24.99 is not PAL.
    for (const Choice& c :
         {Choice{25, TRateChoice::Pal}, Choice{29.97, TRateChoice::Ntsc}, Choice{30000.0 / 1001, TRateChoice::Ntsc},
          Choice{30, TRateChoice::Custom}, Choice{24.99, TRateChoice::Custom}, Choice{0, TRateChoice::Custom}})
        EXPECT_EQ(RateChoiceOf(c.rate), c.choice) << c.rate;
    EXPECT_EQ(RateOfChoice(TRateChoice::Ntsc, "x"), 29.97);
    // A comma and a dot both serve as the decimal sign.
    EXPECT_EQ(RateOfChoice(TRateChoice::Custom, "12,5"), 12.5);
    EXPECT_EQ(RateOfChoice(TRateChoice::Custom, "12.5"), 12.5);
    // Text that is no number, zero and a negative rate all give a result that tests as false, and
    // this is how the caller learns that there is no rate to use.
    for (const char* bad : {"abc", "", "0", "-25"}) EXPECT_FALSE(RateOfChoice(TRateChoice::Custom, bad)) << bad;

    {
        // A form of its own in its own block, so that the next one starts without a choice carried
        // over.
        TFrequenceForm form;
        form.Prepare(29.97);
        EXPECT_EQ(form.Choice(), TRateChoice::Ntsc);
        EXPECT_EQ(form.Value(), 29.97);
    }
    TFrequenceForm form;
    auto* custom = form.findChild<QLineEdit*>("custom");
    form.Prepare(30);
    EXPECT_EQ(form.Choice(), TRateChoice::Custom);
    // A whole rate is shown without decimals.
    EXPECT_EQ(custom->text(), "30");
    // An unreadable rate keeps the dialog open and says so.
    form.show();
    custom->setText("vite");
    // accept() is not final here: the form checks the text first and stays open if it gives no
    // rate. The second call, with "23,976", goes through and closes it.
    form.accept();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.findChild<QLabel*>("refused")->isVisible());
    custom->setText("23,976");
    form.accept();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Value(), 23.976);
}

// ---- from the window, on a generated clip ------------------------------------------------------

namespace {

// The fixture of the runs from the window. The tests fill in answers.onDialog before they call
// Run, since the dialog is opened and answered while the command runs.
class ValueDialogWindow : public ::testing::Test {
protected:
    // Settings() is shared by the whole test program, and a dialog may change it, as the advanced
    // mode does, so each test starts from the defaults.
    void SetUp() override { Settings().ResetToDefaults(); }

    std::unique_ptr<TUIForm> OpenClip(const ClipSpec& clipSpec = {})
    {
        // Kept in the fixture so that a test can open the same file again after a command and see
        // what was written.
        clip = dir.filePath("clip.avi");
        EXPECT_TRUE(WriteDVClip(clip, clipSpec));
        auto window = OpenWindow(dir, {clip}, answers);
        EXPECT_TRUE(window);
        // Waits for the clip's scan to be over as well as for its entry, so that a command does
        // not start on a list still being filled.
        EXPECT_TRUE(WaitFor([&] { return window->Session().List().Count() == 1 && !window->Session().List().Busy(); }));
        return window;
    }
    // Runs a command from start to end: waits until it is available, triggers it, then waits until
    // both the engine and the window are idle. On return its effects can be checked without
    // further waiting.
    void Run(TUIForm& window, const char* id)
    {
        TCustomAbstractAction* action = window.Action(id);
        // A fatal failure leaves this helper alone: the calling test goes on and may report
        // further failures that follow from this one.
        ASSERT_TRUE(WaitFor([&] { return action->isEnabled(); })) << id;
        action->trigger();
        ASSERT_TRUE(WaitFor([&] { return !window.Session().Engine().Running() && !window.Busy(); }));
    }

    QTemporaryDir dir;
    QString clip;
    ScriptedDialogs answers;
};

} // namespace

// The display shift of the file shown: the panel says it, the overlay follows the dialog while it
// is open and the file's own shift once it is cancelled.
TEST_F(ValueDialogWindow, TheDisplayShiftOfTheFileShown)
{
    auto window = OpenClip();
    auto* label = window->findChild<QLabel*>("labDecalage");
    ASSERT_TRUE(label);
    // The answer stays in place until it is replaced, so it is set anew before each Run that needs
    // another one.
    answers.onDialog = [](QDialog& dialog) {
        dialog.findChild<QSpinBox*>("hours")->setValue(2);
        dialog.accept();
    };
    Run(*window, ids::daDecalageDisplay);
    // The panel writes a plus before a positive shift, which the text in the dialog does not have.
    EXPECT_EQ(label->text(), "+2 heures");
    EXPECT_TRUE(label->isVisible());
    EXPECT_NEAR(DisplaySettings().timeShift * 24, 2, 1e-9);

    // Filled while the dialog is open and checked after it has closed, hence a variable outside
    // the answer.
    double shownWhileOpen = 0;
    answers.onDialog = [&](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QSpinBox*>("hours")->value(), 2) << "it opens on the file's shift";
        dialog.findChild<QSpinBox*>("hours")->setValue(-3);
        // Read between the edit and the cancel: the display setting must already hold -3 while the
        // dialog is still open.
        shownWhileOpen = DisplaySettings().timeShift;
        dialog.reject();
    };
    Run(*window, ids::daDecalageDisplay);
    EXPECT_NEAR(shownWhileOpen * 24, -3, 1e-9);
    // The cancel puts the display back to the accepted 2 hours, not to zero.
    EXPECT_NEAR(DisplaySettings().timeShift * 24, 2, 1e-9) << "cancelled: the shift it started with";
    EXPECT_EQ(label->text(), "+2 heures");

    answers.onDialog = [](QDialog& dialog) {
        dialog.findChild<QSpinBox*>("hours")->setValue(-1);
        dialog.accept();
    };
    Run(*window, ids::daDecalageDisplay);
    EXPECT_EQ(label->text(), "-1 heures");
    answers.onDialog = [](QDialog& dialog) {
        dialog.findChild<QPushButton*>("zero")->click();
        dialog.accept();
    };
    Run(*window, ids::daDecalageDisplay);
    EXPECT_FALSE(label->isVisible()) << "no shift, no label";
    window->close();
}

// The advanced mode is the setting's, both ways.
TEST_F(ValueDialogWindow, TheAdvancedModeIsKeptWithItsSetting)
{
    auto window = OpenClip();
    // The mode is set through its action before the dialog opens, so the dialog has to take it
    // from the setting.
    window->Action(ids::caAdvancedDecalage)->ApplyText("1");
    bool advancedShown = false;
    answers.onDialog = [&](QDialog& dialog) {
        // Read before the click, which switches the mode off and hides the date.
        advancedShown = dialog.findChild<QDateEdit*>("date")->isVisible();
        dialog.findChild<QCheckBox*>("advanced")->click();
        dialog.reject();
    };
    Run(*window, ids::daDecalageDisplay);
    EXPECT_TRUE(advancedShown);
    // The setting follows the tick box at once: it is off although the dialog was then cancelled.
    EXPECT_FALSE(Settings().AdvancedDecalage()) << "unticked in the dialog";
    window->close();
}

// The interval dialog refuses what is not a whole number above 0, then cuts the clip.
TEST_F(ValueDialogWindow, AnIntervalCutsTheClipIntoScenes)
{
    ClipSpec clipSpec;
    // Sixty frames at the clip's 25 images a second are 2.4 seconds, so an interval of one second
    // does not divide the clip evenly and the last scene is shorter.
    clipSpec.frames = 60;
    clipSpec.pictureCycle = 5;
    auto window = OpenClip(clipSpec);
    bool stayedOpen = false;
    answers.onDialog = [&](QDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>("interval");
        EXPECT_EQ(field->text(), "20") << "the options' interval";
        // A refused entry first: the click must leave the dialog open, which is noted before the
        // second entry closes it.
        field->setText("0");
        dialog.findChild<QPushButton*>("apply")->click();
        stayedOpen = dialog.isVisible();
        field->setText("1");
        dialog.findChild<QPushButton*>("apply")->click();
    };
    Run(*window, ids::ccCreerScnByIntervalle);
    EXPECT_TRUE(stayedOpen);
    const QString scn = dir.filePath("clip.scn");
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(scn); }));
    TSceneList scenes;
    ASSERT_TRUE(ReadSceneFile(scn, scenes));
    // Fatal, because the loop below reads three scenes by index.
    ASSERT_EQ(scenes.Count(), 3);
    // An end is the first frame after the scene, equal to the next one's start: 0 to 25, 25 to 50,
    // then the remaining ten frames from 50 to 60.
    const int64_t starts[] = {0, 25, 50}, ends[] = {25, 50, 60};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scenes.Scene(i).StartFrame, starts[i]) << i;
        EXPECT_EQ(scenes.Scene(i).EndFrame, ends[i]) << i;
    }
    window->close();
}

// The codec and the frame rate chosen in their dialogs are written into the file.
TEST_F(ValueDialogWindow, TheCodecAndTheFrameRateReachTheFile)
{
    auto window = OpenClip();
    // The answer to the question asked before the file is changed; its text is kept in
    // answers.asked and read below.
    answers.answer = TAnswer::Yes;
    answers.onDialog = [](QDialog& dialog) {
        // The buttons are taken by position: the first is the clip's own dvsd and the last the
        // free entry, which is chosen before its text is filled in.
        const QList<QRadioButton*> choices = dialog.findChildren<QRadioButton*>();
        ASSERT_EQ(choices.size(), 4);
        EXPECT_TRUE(choices[0]->isChecked()) << "the clip's dvsd";
        choices[3]->click();
        dialog.findChild<QLineEdit*>("custom")->setText("ab");
        dialog.accept();
    };
    Run(*window, ids::ccModifierCodec);
    ASSERT_FALSE(answers.asked.isEmpty());
    // The question shows the codec as it will be written, with the two spaces that bring "ab" to
    // four characters.
    EXPECT_TRUE(answers.asked.last().contains("\"ab  \"")) << answers.asked.last().toStdString();
    // A new TaviFichier is opened on the path, so the codec is read from the file and not from
    // what the window remembers.
    EXPECT_EQ(TaviFichier(clip).Codec(), "ab  ");

    answers.onDialog = [](QDialog& dialog) {
        const QList<QRadioButton*> choices = dialog.findChildren<QRadioButton*>();
        ASSERT_EQ(choices.size(), 3);
        EXPECT_TRUE(choices[0]->isChecked()) << "the clip's 25 images/sec";
        // The last of the three is the free rate; the comma in "12,5" is accepted here as in the
        // form's own test.
        choices[2]->click();
        dialog.findChild<QLineEdit*>("custom")->setText("12,5");
        dialog.accept();
    };
    Run(*window, ids::ccFrequenceVideo);
    EXPECT_NEAR(TaviFichier(clip).FramesPerSecond(), 12.5, 1e-6);

    // Cancelled: the file stays as it is.
    const QByteArray before = [&] {
        // The file object lives in the lambda alone, so the clip is closed again before the next
        // command opens it.
        QFile f(clip);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    answers.onDialog = [](QDialog& dialog) { dialog.reject(); };
    Run(*window, ids::ccFrequenceVideo);
    const QByteArray after = [&] {
        QFile f(clip);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Compared byte for byte, so a rewrite with the same rate but another layout would be noticed
    // too.
    EXPECT_EQ(before, after);
    window->close();
}

// Ctrl+H: the structure of the file shown, built by the report command, in its window.
TEST_F(ValueDialogWindow, TheStructureOfTheFileShown)
{
    auto window = OpenClip();
    Run(*window, ids::naRiffHeader);
    // The window that shows the structure belongs to the main window and is reached through it, so
    // it is used here only while that one is alive.
    QWidget& riff = window->RiffForm();
    auto* text = riff.findChild<QTextEdit*>("riffText");
    ASSERT_TRUE(text);
    // The save button becomes enabled when there is a report to save, so it serves as the sign
    // that the text can be read.
    ASSERT_TRUE(WaitFor([&] { return riff.findChild<QPushButton*>("riffSave")->isEnabled(); }));
    EXPECT_TRUE(riff.isVisible());
    EXPECT_EQ(riff.windowTitle(), "En-tête du fichier " + clip);
    // One heading from the report is enough to show that the clip's header was really read; on
    // failure the first 400 characters are printed.
    EXPECT_TRUE(text->toPlainText().contains("Début du AVI Main Header"))
        << text->toPlainText().left(400).toStdString();
    window->close();
}
