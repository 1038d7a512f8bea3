// The application pages: options and about excluding each other over the client area, their
// close links, the window's place kept between runs (and brought back onto a screen), the about
// texts; and every control of the options page bound both ways to its setting, kept across a
// restart and following a switch.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>

#include "../text/qstringprint.h"
#include "files/settings.h"
#include "framework/abstractaction.h"
#include "framework/checkaction.h"
#include "framework/linkedit.h"
#include "framework/valueactions.h"
#include "ui/actions/actionids.h"
#include "framework/fichierman.h"
#include "framework/helpform.h"
#include "ui/windows/scriptform.h"
#include "framework/objetlistbox.h"
#include "ui/options/aboutframe.h"
#include "ui/options/optionsframe.h"
#include "ui/options/pagesman.h"
#include "windowtesting.h"

using namespace kalvio;
using namespace kalvio::windowtesting;

// The two placing functions are called with made-up screen rectangles, so the results do not
// depend on the displays of the machine that runs the tests.
TEST(Pages, APlaceOffEveryScreenComesBack)
{
    // The screens stand side by side: the first covers x from 0 to 1279, the second starts at x
    // 1280, so a window at x 2000 is visible although it lies outside the primary one.
    const QRect primary(0, 0, 1280, 1024), second(1280, 0, 1920, 1080);
    EXPECT_EQ(PlaceOnScreens({100, 120, 700, 500}, {primary, second}, primary), QRect(100, 120, 700, 500));
    EXPECT_EQ(PlaceOnScreens({2000, 100, 700, 500}, {primary, second}, primary), QRect(2000, 100, 700, 500))
        << "on the second screen";
    // The point 5000,4000 is beyond both screens: the window keeps its 700 by 500 size and goes to
    // the corner of the primary screen.
    EXPECT_EQ(PlaceOnScreens({5000, 4000, 700, 500}, {primary, second}, primary), QRect(0, 0, 700, 500));
    // Half of what is left on each axis: (1280 - 600) / 2 = 340 and (1024 - 400) / 2 = 312.
    EXPECT_EQ(CentredOn({600, 400}, primary), QRect(340, 312, 600, 400));
}

TEST(Pages, SamplesOfTheNameTemplates)
{
    // Characters of the template itself that a file name cannot hold are replaced too: the bar and
    // both angle brackets become underscores and the colon becomes a dot, while the spaces stay.
    // So "%i:%a" gives "640x480.48000Hz 16bits stéréo".
    EXPECT_EQ(ExpandSample("%f%E|%c %i:%a<%u>", ""), "Vidéo.avi_dvsd 640x480.48000Hz 16bits stéréo_30s 12fr_");
    EXPECT_EQ(ExpandSample("%T_%F%E", ""), "0.54.32.10_Vidéo.avi");
    // The second argument is the format applied to the date, so "yyyy" leaves just the current
    // year.
    EXPECT_EQ(ExpandSample("%D", "yyyy"), QString::number(QDate::currentDate().year()));
    // With no component the sentence is left out altogether, its line breaks included. Otherwise
    // names and addresses are paired by position, and the two breaks close the sentence.
    EXPECT_EQ(ComponentsSentence({}, {}), "");
    EXPECT_EQ(ComponentsSentence({"A", "B"}, {"http://a", "http://b"}),
              "Il utilise <url http://a>A</url>, <url http://b>B</url>.<br><br>");
}

namespace {

// Each test gets a new folder and new scripted answers, but the settings are shared by the whole
// process. A test plays a restart by destroying its window and calling Open() again, which reads
// the same folder.
class PagesWindow : public ::testing::Test {
protected:
    // Without this, a value set by one test would still be there for the next one, whose
    // expectations start from the defaults.
    void SetUp() override { Settings().ResetToDefaults(); }
    std::unique_ptr<TUIForm> Open()
    {
        // The check is not a fatal one because gtest's ASSERT macros can only be used in functions
        // returning void. The failure is recorded and the pointer is returned as it is.
        auto window = OpenWindow(dir, {}, answers);
        EXPECT_TRUE(window);
        return window;
    }
    bool Checked(TUIForm& window, const char* id) { return window.Registry().Get<TCheckAction>(id).Checked(); }

    QTemporaryDir dir;
    // The window is opened on these answers, so changing them later in a test changes what the
    // dialogs reply. A window held by a test body is destroyed before the fixture's members.
    ScriptedDialogs answers;
};

} // namespace

// F10 then F11: the about page replaces the options page; F11 again: the main view.
TEST_F(PagesWindow, OptionsAndAboutExcludeEachOther)
{
    auto window = Open();
    TBzAppliMan& pages = window->Pages();
    window->Action(ids::caOptions)->trigger();
    EXPECT_TRUE(pages.PageShown(TBzAppliMan::pgOptions));
    // A child's geometry is relative to its parent, hence the comparison with rect(), which starts
    // at 0,0, and not with the central widget's own geometry.
    EXPECT_EQ(pages.Panel(TBzAppliMan::pgOptions)->geometry(), window->centralWidget()->rect())
        << "over the client area";
    window->Action(ids::caAbout)->trigger();
    EXPECT_TRUE(pages.PageShown(TBzAppliMan::pgAbout));
    EXPECT_FALSE(pages.PageShown(TBzAppliMan::pgOptions));
    // The action has to follow its page: if it stayed checked, the next F10 would uncheck it
    // instead of showing the options again.
    EXPECT_FALSE(Checked(*window, ids::caOptions));
    EXPECT_EQ(window->findChild<QLabel*>("labTitre")->text(), "Kalvio 8.1.0 fr");
    EXPECT_TRUE(window->findChild<TLinkEdit*>("rxInfo")->toPlainText().contains("04/06/2020"));
    window->Action(ids::caAbout)->trigger();
    EXPECT_FALSE(pages.PageShown(TBzAppliMan::pgAbout));
    EXPECT_FALSE(Checked(*window, ids::caAbout));

    // The close links uncheck their page.
    window->Action(ids::caOptions)->trigger();
    auto* close = window->findChild<TLinkEdit*>("OptionsClose");
    ASSERT_TRUE(close && close->isVisible());
    EXPECT_EQ(close->toPlainText(), "Tapez F10 pour quitter cette page ou cliquez ici.");
    // The link's handler is called with the link's name, which spares the test from finding where
    // the text "ici" is drawn.
    close->OnCustomLinkClick("closeOptions");
    EXPECT_FALSE(Checked(*window, ids::caOptions));
    EXPECT_FALSE(pages.PageShown(TBzAppliMan::pgOptions));
    window->close();
}

// The window's normal place is saved and taken back at the next start.
TEST_F(PagesWindow, ThePlaceOfTheWindowIsKept)
{
    auto window = Open();
    window->setGeometry(100, 120, 700, 560);
    // The answer has to be in place before close(), because closing is what writes the settings to
    // the portable file.
    answers.saveMode = spPortable;
    ASSERT_TRUE(window->close());
    // The first window is destroyed before the file is read and the second window opened, as it
    // would be between two runs.
    window.reset();
    const QString text = PortableIniText(dir);
    ASSERT_FALSE(text.isEmpty());
    // Right and Bottom are the position plus the size: 100 + 700 = 800 and 120 + 560 = 680.
    // QRect::right() would give 799, one less. The match also fixes the order of the keys and the
    // CRLF line ends.
    EXPECT_TRUE(text.contains("[UIForm\\FormSave]\r\nLeft=100\r\nTop=120\r\nRight=800\r\nBottom=680"));
    window = Open();
    EXPECT_EQ(window->normalGeometry(), QRect(100, 120, 700, 560));
    window->close();
}

namespace {

enum class TControl { Check, Combo, Edit, Radio };

// The id serves twice: it is the object name of the control on the page and the name of the action
// that holds the setting. In each row value and script differ, so the second pass cannot succeed
// on what the first one left.
struct TOption {
    const char* id;
    TControl control;
    const char* value;  // what the user gives (a radio: the index)
    const char* script; // the same through its switch or script
};

// The order counts for caSameFolder: its row leaves "0" in the first pass, and the test relies on
// that when it looks at the output folder afterwards.
const TOption kOptions[] = {
    {"caSelectionnerOuverts", TControl::Check, "1", "0"},
    {"caDeinterlace", TControl::Check, "1", "0"},
    {"baOpenlastFiles", TControl::Check, "0", "1"},
    {"baDatecodeAvant", TControl::Check, "1", "0"},
    {"baTimecodeAvant", TControl::Check, "1", "0"},
    {"caSameFolder", TControl::Check, "0", "1"},
    {"waFormatAfficherDatecode", TControl::Combo, "d mmm yyyy", "dddddd"},
    {"waFormatAjouterDatecode", TControl::Combo, "tt", "yyyy"},
    {"waFormatRenommer", TControl::Combo, "dddddd", "hh"},
    {"waTemplateRenommer", TControl::Edit, "x%D%E", "y%F%E"},
    {"waDossierOuvrir", TControl::Edit, "/tmp/ouvrir", "/tmp/o2"},
    {"waDossierFavori", TControl::Edit, "/tmp/favori", "/tmp/f2"},
    {"waDossierPlayList", TControl::Edit, "/tmp/listes", "/tmp/l2"},
    {"waDossierSave", TControl::Edit, "/tmp/sortie", "/tmp/s2"},
    {"waFichierClipvue", TControl::Edit, "/usr/bin/true", "/bin/true"},
    {"waFichierF3", TControl::Edit, "/usr/bin/env", "/bin/env"},
    {"waFichierF4", TControl::Edit, "/usr/bin/cat", "/bin/cat"},
    {"iaFrequenceDV", TControl::Radio, "0", "1"},
    {"iaStandardDV", TControl::Radio, "1", "0"},
    {"iaRatioDV", TControl::Radio, "1", "0"},
    {"iaFormatDuree", TControl::Radio, "2", "1"},
    {"iaIntervalle", TControl::Edit, "35", "12"},
};

// What an action holds, written as the table writes it.
QString ActionValue(TCustomAbstractAction* a)
{
    // The kind is found at run time, since the table knows an action only by its id. Anything
    // else, a null pointer included, ends as "?", which no row holds, so the comparison fails
    // instead of crashing.
    if (auto* c = dynamic_cast<TCheckAction*>(a)) return c->Checked() ? "1" : "0";
    if (auto* b = dynamic_cast<TBooleanAction*>(a)) return b->Value() ? "1" : "0";
    if (auto* t = dynamic_cast<TWidestringAction*>(a)) return t->Value();
    if (auto* i = dynamic_cast<TIntegerAction*>(a)) return QString::number(i->Value());
    return "?";
}

// The table's radio numbers are positions in this list, so "2" is the third button found in the
// group box. A missing box gives an empty list, which Shown() reports as "none".
QList<QRadioButton*> Radios(TUIForm& window, const char* id)
{
    auto* box = window.findChild<QGroupBox*>(id);
    return box ? box->findChildren<QRadioButton*>() : QList<QRadioButton*>{};
}

// Works on the controls, never on the actions, so that the page's own connections are what carries
// the value. A failed ASSERT leaves this function only; the caller goes on with its next check.
void Give(TUIForm& window, const TOption& o)
{
    switch (o.control) {
    case TControl::Check: {
        auto* box = window.findChild<QCheckBox*>(o.id);
        ASSERT_TRUE(box) << o.id;
        // A click toggles, so it is made only when the state differs from the wanted one. Unlike
        // setChecked(), it also emits clicked(), as a user's press does.
        if (box->isChecked() != (QString(o.value) == "1")) box->click();
        break;
    }
    // On a combo box that is not editable, setCurrentText() changes nothing when no entry has that
    // text; the caller's comparison with Shown() would then fail.
    case TControl::Combo: window.findChild<QComboBox*>(o.id)->setCurrentText(o.value); break;
    case TControl::Edit: {
        auto* edit = window.findChild<QLineEdit*>(o.id);
        ASSERT_TRUE(edit) << o.id;
        edit->setText(o.value);
        // Qt sends editingFinished on Return or when the focus leaves, not on setText(), so the
        // end of typing is signalled by hand.
        emit edit->editingFinished();
        break;
    }
    case TControl::Radio: Radios(window, o.id).at(QString(o.value).toInt())->click(); break;
    }
}

// Reads the control back in the notation of the table, so the result compares directly with value
// or script.
QString Shown(TUIForm& window, const TOption& o)
{
    switch (o.control) {
    case TControl::Check: return window.findChild<QCheckBox*>(o.id)->isChecked() ? "1" : "0";
    case TControl::Combo: return window.findChild<QComboBox*>(o.id)->currentText();
    case TControl::Edit: return window.findChild<QLineEdit*>(o.id)->text();
    case TControl::Radio: {
        const QList<QRadioButton*> radios = Radios(window, o.id);
        for (int i = 0; i < radios.size(); ++i)
            if (radios[i]->isChecked()) return QString::number(i);
        return "none";
    }
    }
    return {};
}

} // namespace

// Each control: given on the page → its setting → saved → shown at the next start; then set by
// its switch → shown on the page.
TEST_F(PagesWindow, EveryOptionIsBoundBothWaysAndKept)
{
    auto window = Open();
    window->Action(ids::caOptions)->trigger();
    for (const TOption& o : kOptions) {
        SCOPED_TRACE(o.id);
        Give(*window, o);
        EXPECT_EQ(Shown(*window, o), o.value);
        EXPECT_EQ(ActionValue(window->Action(o.id)), o.value) << "the action applied";
    }
    QWidget* outputFolder = window->findChild<QLineEdit*>("waDossierSave")->parentWidget();
    EXPECT_TRUE(outputFolder->isEnabled());
    window->findChild<QCheckBox*>("caSameFolder")->click();
    EXPECT_FALSE(outputFolder->isEnabled()) << "no output folder while files go beside their source";
    window->findChild<QCheckBox*>("caSameFolder")->click();
    answers.saveMode = spPortable;
    ASSERT_TRUE(window->close());
    window.reset();
    Settings().ResetToDefaults();

    window = Open();
    // The page, made when first shown, shows what was kept.
    window->Action(ids::caOptions)->trigger();
    for (const TOption& o : kOptions) EXPECT_EQ(Shown(*window, o), o.value) << o.id;
    for (const TOption& o : kOptions) {
        SCOPED_TRACE(o.id);
        window->Action(o.id)->ApplyText(o.script);
        EXPECT_EQ(Shown(*window, o), o.script);
    }
    // The storage mode is the preferences'.
    auto* normal = window->findChild<QGroupBox*>("rgSaveMode")->findChildren<QRadioButton*>().at(0);
    normal->click();
    EXPECT_EQ(window->Preferences().Mode(), spRegistre);
    window->close();
}

// F1: the help window over every action of the window, the list's in their own tab; closing it
// unchecks F1's action, so F1 opens it again.
TEST_F(PagesWindow, TheHelpWindowListsTheWindowsActions)
{
    auto window = Open();
    THelpForm& help = window->HelpWindow();
    window->Action(ids::caHelp)->trigger();
    EXPECT_TRUE(help.isVisible());
    auto* tabs = help.findChild<QTabWidget*>("helpTabs");
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Commandes");
    EXPECT_EQ(tabs->tabText(1), "Fichiers");
    // An unknown group gives an empty list, so a missing tab content shows up as a failed check on
    // a name.
    const auto names = [&](const QString& group) {
        QStringList texts;
        QListWidget* box = help.Box(group);
        for (int i = 0; box && i < box->count(); ++i) texts << box->item(i)->text();
        return texts;
    };
    for (const char* name : {"converttype1", "Quit", "Options", "Vue", "editinlay", "DecalageDisplay"})
        EXPECT_TRUE(names("Commandes").contains(name)) << name;
    EXPECT_TRUE(names("Fichiers").contains("OpenFiles") || names("Fichiers").size() > 5);
    help.close();
    EXPECT_FALSE(Checked(*window, ids::caHelp));
    window->Action(ids::caHelp)->trigger();
    EXPECT_TRUE(help.isVisible());
    window->close();
}

// F12: the script window, whose scripts reach the window's actions and settings; closing it
// unchecks F12's action.
TEST_F(PagesWindow, TheScriptWindowDrivesTheWindow)
{
    auto window = Open();
    TScriptForm& script = window->ScriptWindow();
    window->Action(ids::caScript)->trigger();
    EXPECT_TRUE(script.isVisible());
    auto* editor = script.findChild<QPlainTextEdit*>("scriptEditor");
    ASSERT_TRUE(editor);
    // Each statement reaches another kind of target: a stored setting, the action that opens a
    // page, and a setting of the window.
    editor->setPlainText("begin\n  Volume(1234);\n  setOptions(true);\n  setmirror(false);\nend.\n");
    script.Execute();
    // The script may still be running when Execute() returns, so its effects are looked at only
    // once Running() is false.
    ASSERT_TRUE(WaitFor([&] { return !script.Running(); }));
    auto* messages = script.findChild<QWidget*>("scriptMessages");
    // The text is read as a property, which works for any widget class that has one. It is added
    // to the failure message, so that a script error is seen in the test's output.
    const QString pane = messages ? messages->property("plainText").toString() : QString();
    EXPECT_EQ(Settings().Volume(), 1234) << "a setting; " << pane.toStdString();
    EXPECT_TRUE(window->Pages().PageShown(TBzAppliMan::pgOptions)) << "a page's action";
    EXPECT_FALSE(Checked(*window, ids::caListeGauche)) << "a window setting";
    script.close();
    EXPECT_FALSE(Checked(*window, ids::caScript));
    window->close();
}

// The script window is made when it is first asked for. Its recent scripts outlive a start that
// never opens it, and a change of the settings' store made before it is opened.
TEST_F(PagesWindow, TheScriptWindowsRecentScriptsOutliveStartsThatNeverOpenIt)
{
    const QString path = dir.filePath("tournage.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("begin\nend.\n");
    }
    auto window = Open();
    EXPECT_EQ(window->findChild<QWidget*>("ScriptForm"), nullptr) << "not made at start";
    answers.openFile = path;
    window->ScriptWindow().Files().FindByInternalId("waOpenFile")->trigger();
    ASSERT_EQ(window->ScriptWindow().Files().RecentFiles().value(0), path);
    answers.saveMode = spPortable;
    ASSERT_TRUE(window->close());
    window.reset();

    // Started and closed without the script window: the settings keep its scripts.
    window = Open();
    ASSERT_TRUE(window->close());
    window.reset();
    window = Open();
    EXPECT_EQ(window->findChild<QWidget*>("ScriptForm"), nullptr);
    // The store changes before the script window is opened: its scripts go to the new one.
    window->Preferences().SetMode(spRegistre);
    ASSERT_TRUE(window->close());
    window.reset();
    EXPECT_TRUE(PortableIniText(dir).isEmpty()) << "the program folder's store is gone";

    window = Open();
    TScriptForm& script = window->ScriptWindow();
    EXPECT_EQ(script.Files().RecentFiles().value(0), path);
    EXPECT_EQ(script.findChild<QPlainTextEdit*>("scriptEditor")->toPlainText(), "begin\nend.\n")
        << "the last script opened again";
    window->close();
}

// The window's size setting, and the captions of F3 and F4 from their programs.
TEST_F(PagesWindow, WindowSizeAndTheProgramsOfF3AndF4)
{
    auto window = Open();
    window->Action(ids::iaWindowSize)->ApplyText("2");
    EXPECT_EQ(window->geometry(), window->screen()->geometry()) << "the whole screen";
    window->Action(ids::iaWindowSize)->ApplyText("0");
    // The minimum size wins on each axis separately: a minimum of 640 by 480 would give 640 by
    // 540.
    EXPECT_EQ(window->size(), QSize(600, 540).expandedTo(window->minimumSize()));
    const QSize small = window->size();
    window->Action(ids::iaWindowSize)->ApplyText("1");
    EXPECT_EQ(window->size(), small) << "kept as it is";

    EXPECT_EQ(window->Action(ids::ccOpenFichierF3)->text(), "Ouvrir avec...");
    // Only the last extension is dropped from the caption: "mon.lecteur.sh" gives "mon.lecteur",
    // and a name without a dot, as "vlc", stays whole.
    window->Action(ids::waFichierF3)->ApplyText("/opt/lecteurs/mon.lecteur.sh");
    window->Action(ids::waFichierF4)->ApplyText("/usr/bin/vlc");
    EXPECT_EQ(window->Action(ids::ccOpenFichierF3)->text(), "Ouvrir avec mon.lecteur");
    EXPECT_EQ(window->Action(ids::ccOpenFichierF4)->text(), "Ouvrir avec vlc");
    window->close();
}
