// The main window's structure as a user and a script meet it: the menus, the pop-up and the bar
// item by item, every id the code names, which action owns a key or a switch that several
// declare, the start-up steps in order, the frames of each view, and the window's own rules
// (the list's side, the reduced view, the commands' conditions, what the preferences keep).
#include "ui/mainwindow.h"

#include <gtest/gtest.h>

#include <QToolButton>

#include "framework/bzbar.h"

#include <QSpinBox>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolBar>

#include "../text/qstringprint.h"
#include "commands/commandsession.h"
#include "commands/shellservices.h"
#include "dvclip.h"
#include "files/filelist.h"
#include "files/settings.h"
#include "framework/bzswitch.h"
#include "framework/checkaction.h"
#include "framework/nopeaction.h"
#include "framework/valueactions.h"
#include "ui/actions/actionids.h"
#include "ui/actions/actionrefresh.h"
#include "ui/actions/keyrule.h"
#include "ui/dialogs/dialogservice.h"
#include "ui/frenchqt.h"
#include "ui/startupsequence.h"
#include "ui/viewlayout.h"
#include "windowtesting.h"

using namespace kalvio;
using namespace kalvio::fixtures;
using namespace kalvio::windowtesting;

namespace {

// A menu as its items read: an action's id, "-" for a separator, "> title" for a sub-menu.
QStringList Items(const QList<QAction*>& actions)
{
    // A sub-menu is given by its title alone; its own entries are compared by a second call on its
    // actions.
    QStringList items;
    for (QAction* a : actions) {
        if (a->isSeparator())
            items << "-";
        else if (a->menu())
            items << "> " + a->text();
        else
            items << a->objectName();
    }
    return items;
}

// The bar's children in its order: a button's action, or "-" for a separator.
QStringList BarItems(const TBzBar& bar)
{
    // A child that is not a tool button, or a button without a default action, reads as "-", so
    // the comparison covers the place of each child and not just the buttons.
    QStringList items;
    for (QWidget* child : bar.Controls()) {
        if (auto* button = qobject_cast<QToolButton*>(child); button && button->defaultAction())
            items << button->defaultAction()->objectName();
        else
            items << "-";
    }
    return items;
}

// Fixture for the tests that open the real window. Settings() is reached without a window, so what
// one test changes would be seen by the next; it is reset on both sides of each test. The folder
// and the scripted answers are members while the windows are locals of the test bodies, so a
// window is destroyed before what it was opened with.
class Structure : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Settings().ResetToDefaults();
    }
    void TearDown() override { Settings().ResetToDefaults(); }
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot be used
    // in a function that returns one. After a failure the caller still receives the null pointer.
    std::unique_ptr<TUIForm> Open(const QStringList& parameters = {})
    {
        auto window = OpenWindow(dir, parameters, answers);
        EXPECT_TRUE(window);
        return window;
    }
    // Writes a clip with ClipSpec's defaults, passes its path as a command line would, and waits
    // until the list holds one entry and is no longer busy. Enabled states and the active entry
    // may come later, so tests wait for those separately.
    std::unique_ptr<TUIForm> OpenWithClip()
    {
        EXPECT_TRUE(WriteDVClip(dir.filePath("clip.avi"), ClipSpec{}));
        auto window = Open({dir.filePath("clip.avi")});
        EXPECT_TRUE(WaitFor([&] { return window->Session().List().Count() == 1 && !window->Session().List().Busy(); }));
        return window;
    }

    QTemporaryDir dir;
    ScriptedDialogs answers;
};

} // namespace

// The menus, the pop-ups and the bar, item by item.
TEST_F(Structure, MenusPopupAndBarFollowTheirLists)
{
    auto window = Open();
    struct Menu {
        const char* title;
        QStringList items;
    };
    const Menu menus[] = {
        {"Fichiers",
         {"saOpenFiles", "naPasteFiles", "waOpenFolder", "naOpenPreferredFolder", "naOpenAll", "-", "waOpenPlayList",
          "naOpenPreferredPlayList", "waSavePlayList", "-", "> Trier la liste", "naVider", "naOterSelection",
          "ccSupprimerFichier", "naDureeTotale", "naParentFolder", "-", "naQuit"}},
        {"Affichage", {"caVideoSeule", "caListeGauche", "caFullscreen", "caVueReduite"}},
        {"Vidéo",
         {"caPlayPause", "caMute", "caDeinterlace", "-", "ccClipvue", "ccOpenFichierF3", "ccOpenFichierF4",
          "ccDefaultPlayer", "-", "naRiffHeader", "ccRapportDommages", "ccFrequenceVideo", "ccModifierCodec",
          "ccDateFichier", "-", "DossierParent", "ccSupprimerFichier"}},
        {"Renommer", {"ccAjouterDatecode", "ccAjouterTimecode", "ccRenommer", "-", "ccPurgerNom"}},
        {"Convertir",
         {"ccConvertirDV1", "ccConvertirDV2", "ccRecompresserDV2", "ccCorrigerType2", "-", "ccConvertirNTSC",
          "ccConvertirPal", "ccConvertir4x3", "ccConvertir16x9", "-", "ccDecalerHoraire", "ccIntroduireDatecode",
          "ccExtraireAudio"}},
        {"Incruster",
         {"caAfficherIncrustation", "caEditerIncrust", "ccIncruster", "-", "ccCreerSrt", "ccSupprimerSrt"}},
        {"Scènes",
         {"caEditerScenes", "-", "ccCreerScnByContenu", "naCreerScnByDate", "ccCreerScnByIntervalle", "ccSupprimerScn",
          "-", "ccExporterScenesTexte", "ccExporterScenesWriter", "ccExporterScenesCalc", "ccExporterScenesExcel",
          "ccExporterScenesWord", "-", "ccCutScenes"}},
        {"?", {"caHelp", "caOptions", "caAbout"}},
    };
    const QList<QAction*> bar = window->menuBar()->actions();
    // Fatal, because the loop below uses the bar's index on the table: one menu more than the
    // table has would read past its end.
    ASSERT_EQ(bar.size(), int(std::size(menus)));
    const QStringList sorts{"naOrdreAlpha",  "naTriTaille",   "naTrierModify",
                            "naTriDatecode", "naTriTimecode", "naTriDuree"};
    for (int i = 0; i < bar.size(); ++i) {
        SCOPED_TRACE(menus[i].title);
        EXPECT_EQ(bar[i]->text(), QString::fromUtf8(menus[i].title));
        ASSERT_NE(bar[i]->menu(), nullptr);
        EXPECT_EQ(Items(bar[i]->menu()->actions()), menus[i].items);
        for (QAction* item : bar[i]->menu()->actions()) {
            if (item->menu()) {
                EXPECT_EQ(Items(item->menu()->actions()), sorts);
            }
        }
    }
    // "Dossier parent" is the catalogue command's, with its hint.
    QAction* parent = window->findChild<QAction*>("DossierParent");
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->text(), "Dossier parent");
    EXPECT_EQ(parent->toolTip(), "Cliquez pour ouvrir le dossier contenant la vidéo actuelle");

    QMenu* popup = window->findChild<QMenu*>("PopupListe");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Items(popup->actions()),
              (QStringList{"saOpenFiles", "naPasteFiles", "waOpenFolder", "naOpenPreferredFolder", "waOpenPlayList",
                           "-", "naVider", "waSavePlayList", "naSelectionnerTout", "> Trier", "-", "caHelp",
                           "caOptions", "caAbout", "naQuit"}));
    QMenu* videoPopup = window->findChild<QMenu*>("PopupVideo");
    ASSERT_NE(videoPopup, nullptr);
    EXPECT_EQ(Items(videoPopup->actions()),
              (QStringList{"caFullscreen", "-", "caPlayPause", "caMute", "-", "caListeGauche", "caVideoSeule"}));
    auto* mainBar = window->findChild<TBzBar*>("MainBar");
    ASSERT_NE(mainBar, nullptr);
    // Four "-" stand in this list: three between the groups of buttons and one after naQuit, for a
    // last child that has no action.
    EXPECT_EQ(BarItems(*mainBar), (QStringList{"saInsererScene",
                                               "saSupprimerScene",
                                               "caEditerTitres",
                                               "saEnregistrerScn",
                                               "-",
                                               "naVider",
                                               "waSavePlayList",
                                               "naSelectionnerTout",
                                               "-",
                                               "caMute",
                                               "caAfficherIncrustation",
                                               "caDeinterlace",
                                               "caFullscreen",
                                               "naParentFolder",
                                               "daDecalageDisplay",
                                               "caEditerScenes",
                                               "caEditerIncrust",
                                               "-",
                                               "saOpenFiles",
                                               "waOpenPlayList",
                                               "naOpenPreferredFolder",
                                               "naPasteFiles",
                                               "caScript",
                                               "caOptions",
                                               "caHelp",
                                               "caAbout",
                                               "naQuit",
                                               "-"}));
    // The two buttons with a hint of their own.
    QStringList ownHints;
    // The hint is read from the button and not from its action, so a text set on the button itself
    // is seen. The results come in the bar's order.
    for (QWidget* child : mainBar->Controls()) {
        auto* button = qobject_cast<QToolButton*>(child);
        if (!button || !button->defaultAction()) continue;
        const QString id = button->defaultAction()->objectName();
        if (id == "waSavePlayList" || id == "naParentFolder") ownHints << id + ": " + button->toolTip();
    }
    EXPECT_EQ(ownHints, (QStringList{"waSavePlayList: Enregistrer la liste des fichiers dans un fichier texte",
                                     "naParentFolder: Ouvrir le dossier parent du fichier sélectionné"}));
    // The window's pop-up is the list's.
    window->show();
    QWidget* central = window->centralWidget();
    // Under this policy Qt answers a right click by emitting customContextMenuRequested and opens
    // nothing itself. The policy is asserted first because the signal is emitted by hand just
    // after, and that would pass even if a real click did not produce it.
    ASSERT_EQ(central->contextMenuPolicy(), Qt::CustomContextMenu);
    emit central->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(WaitFor([&] { return popup->isVisible(); }));
    popup->hide();
}

// Which bar buttons a user sees: none of the list's and video's on the welcome text, those
// once a file is listed, the scene editor's instead of the list's while it is open.
TEST_F(Structure, TheBarShowsItsGroupsByViewAndEditor)
{
    auto window = OpenWithClip();
    // QWidget::isVisible is true for a child only while its window is shown, so without this the
    // buttons would read as hidden whatever their own state.
    window->show();
    auto* mainBar = window->findChild<TBzBar*>("MainBar");
    ASSERT_NE(mainBar, nullptr);
    // Finds a button by its action's id and tells whether it can be seen. An id without a button
    // records a failure of its own, so a missing button is not taken for a hidden one.
    const auto shown = [&](const char* id) {
        for (QWidget* child : mainBar->Controls())
            if (auto* button = qobject_cast<QToolButton*>(child);
                button && button->defaultAction() && button->defaultAction()->objectName() == id)
                return button->isVisible();
        ADD_FAILURE() << id << " has no button";
        return false;
    };
    EXPECT_TRUE(WaitFor([&] { return shown("caMute"); }));
    EXPECT_TRUE(shown("naVider"));
    EXPECT_FALSE(shown("saInsererScene"));
    EXPECT_TRUE(shown("caHelp"));

    ASSERT_TRUE(WaitFor([&] { return window->Action("caEditerScenes")->isEnabled(); }));
    window->Action("caEditerScenes")->trigger();
    EXPECT_TRUE(WaitFor([&] { return shown("saInsererScene"); }));
    EXPECT_FALSE(shown("naVider"));
    // caMute shows with the editor open or closed: opening it swaps the list's buttons for the
    // scene ones and leaves the video's in place. The next trigger closes the editor and swaps
    // them back.
    EXPECT_TRUE(shown("caMute"));
    window->Action("caEditerScenes")->trigger();
    EXPECT_TRUE(WaitFor([&] { return shown("naVider"); }));
    EXPECT_FALSE(shown("saInsererScene"));

    window->Action("naVider")->trigger();
    EXPECT_TRUE(WaitFor([&] { return window->ViewMode() == TViewMode::Welcome; }));
    EXPECT_FALSE(shown("naVider"));
    EXPECT_FALSE(shown("caMute"));
    EXPECT_TRUE(shown("saOpenFiles"));
}

// The parent folder: the file manager is asked to show the file itself.
TEST_F(Structure, TheParentFolderShowsTheFileInItsFolder)
{
    TRecordingShellServices shell;
    // The recorder is a local installed in place of the real shell, so it is set before the window
    // opens and taken out at the end; otherwise a pointer to a dead object would remain.
    SetShellServices(&shell);
    auto window = OpenWithClip();
    ASSERT_TRUE(WaitFor([&] { return window->Session().List().ActiveEntry() != nullptr; }));
    window->Action("naParentFolder")->trigger();
    const TRecordingShellServices::Call expected{"ShowInExplorer", {dir.filePath("clip.avi")}};
    EXPECT_TRUE(WaitFor([&] {
        const auto calls = shell.Calls();
        return std::find(calls.begin(), calls.end(), expected) != calls.end();
    }));
    // Pool jobs are waited for before the recorder is removed, so that none is still calling it
    // when it goes out of scope.
    QThreadPool::globalInstance()->waitForDone();
    SetShellServices(nullptr);
}

// The registry is asked in two ways: Find gives a pointer to test for null, while Get gives the
// action as the type asked for and throws std::logic_error when the id is unknown or the action is
// of another type.
TEST_F(Structure, EveryIdTheCodeNamesIsAnActionOfItsType)
{
    auto window = Open();
    for (const char* id : ids::kAll) {
        SCOPED_TRACE(id);
        const TRegisteredAction* entry = window->Registry().Find(QString::fromLatin1(id));
        ASSERT_NE(entry, nullptr);
        // The object name must equal the id, because the menus and the bar are read here through
        // objectName while the registry finds an action by its id.
        EXPECT_EQ(entry->action->objectName(), QString::fromLatin1(id));
    }
    EXPECT_NO_THROW(window->Registry().Get<TCheckAction>(ids::caListeGauche));
    EXPECT_THROW(window->Registry().Get<TNopeAction>(ids::caListeGauche), std::logic_error) << "wrong type";
    EXPECT_THROW(window->Registry().Get<TNopeAction>("naInconnu"), std::logic_error) << "unknown id";
}

// Each clash: what was declared twice, the action that keeps it, the ones that lose it.
TEST_F(Structure, EachKeyAndSwitchHasOneOwnerByTheRule)
{
    auto window = Open();
    // QKeySequence writes the modifiers in its own order, so "Shift+Ctrl+2" becomes
    // "Ctrl+Shift+2". Without this the rows would differ from the window's text by their spelling
    // alone.
    const auto key = [](const char* text) {
        return QKeySequence(QString::fromLatin1(text)).toString(QKeySequence::PortableText);
    };
    const QList<TKeyClash> expected = {
        {key("Shift+Ctrl+2"), "ccConvertirDV2", {"ccCorrigerType2"}},
        {key("Ctrl+X"), "ccExporterScenesTexte", {"naClearSelected"}},
        {key("Shift+Ctrl+X"), "ccExporterScenesExcel", {"naVider"}},
        {key("Shift+Ctrl+S"), "ccCreerSrt", {"waSavePlayList"}},
        {key("Esc"), "naInterrompreTous", {"naAbort"}},
        {key("F9"), "naAvanceScene", {"naParentFolder"}},
        {key("F8"), "naReculeScene", {"naOpenPreferredPlayList"}},
        {"/dt", "ccSupprimerSrt", {"naDureeTotale"}},
        {"/del", "ccSupprimerFichier", {"naOterSelection"}},
        {"/sf", "naTrierModify", {"caSameFolder"}},
        {"/di", "caDeinterlace", {"caAfficherIncrustation"}},
        {"/ci", "ccCreerScnByIntervalle", {"naCopierImageDansPP"}},
    };
    QStringList shown;
    for (const TKeyClash& c : window->KeyClashes()) shown << c.what + " → " + c.winner + " / " + c.losers.join(",");
    // The same size, and each expected row present, means the same set in whatever order, since
    // the twelve rows are all different.
    ASSERT_EQ(window->KeyClashes().size(), expected.size()) << shown.join("\n").toStdString();
    for (const TKeyClash& clash : expected) {
        SCOPED_TRACE(clash.what.toStdString());
        EXPECT_TRUE(window->KeyClashes().contains(clash)) << shown.join("\n").toStdString();
        for (const QString& loser : clash.losers) {
            TCustomAbstractAction* a = window->Action(loser);
            ASSERT_NE(a, nullptr);
            // A clash writes a switch with its slash, an action without, hence mid(1): "/dt" is
            // compared as "dt". The loser's live switch must differ, while the registry still
            // holds what was declared.
            if (clash.what.startsWith('/')) {
                EXPECT_NE(a->Switch().toLower(), clash.what.mid(1));
                EXPECT_EQ(window->Registry().Find(loser)->declaredSwitch.toLower(), clash.what.mid(1));
            } else {
                const QKeySequence key(clash.what, QKeySequence::PortableText);
                EXPECT_FALSE(a->shortcuts().contains(key));
                EXPECT_TRUE(window->Registry().Find(loser)->declaredKeys.contains(key)) << "kept for the help window";
            }
        }
    }
    // A loser never gets the key back, even while the winner is disabled.
    window->Action("ccConvertirDV2")->setEnabled(false);
    EXPECT_FALSE(window->Action("ccCorrigerType2")->shortcuts().contains(QKeySequence("Shift+Ctrl+2")));
    // The switch dispatcher reaches the winner.
    EXPECT_EQ(window->Switches().FindSwitch("dt"), window->Action("ccSupprimerSrt"));
    EXPECT_EQ(window->Switches().FindSwitch("del"), window->Action("ccSupprimerFichier"));
    EXPECT_EQ(window->Switches().FindSwitch("di"), window->Action("caDeinterlace"));
    EXPECT_EQ(window->Switches().FindSwitch("sf"), window->Action("naTrierModify"));
}

TEST(KeyRule, TheFirstDeclarationWinsAndSwitchesIgnoreCase)
{
    // Traced in order: a takes Ctrl+A, F2 and the switch x; b finds F2 taken and "X" equal to x,
    // and keeps F3; c finds F3 taken but gets y; d finds F2 taken, and its empty switch claims
    // nothing.
    const TKeyOwners owners = AssignKeys({
        {"a", {QKeySequence("Ctrl+A"), QKeySequence("F2")}, "x"},
        {"b", {QKeySequence("F2"), QKeySequence("F3")}, "X"},
        {"c", {QKeySequence("F3")}, "y"},
        {"d", {QKeySequence("F2")}, ""},
    });
    EXPECT_EQ(owners.keys["a"], (QList<QKeySequence>{QKeySequence("Ctrl+A"), QKeySequence("F2")}));
    EXPECT_EQ(owners.keys["b"], (QList<QKeySequence>{QKeySequence("F3")}));
    EXPECT_TRUE(owners.keys["c"].isEmpty());
    EXPECT_EQ(owners.switches["a"], "x");
    EXPECT_EQ(owners.switches["b"], "");
    EXPECT_EQ(owners.switches["c"], "y");
    // One row per disputed key or switch, in the order the disputes first arise: F2 and /x at b,
    // F3 at c. The loss of F2 by d comes last but joins the existing F2 row. The lists are
    // compared in order here, unlike the window's clashes above.
    EXPECT_EQ(owners.clashes, (QList<TKeyClash>{{"F2", "a", {"b", "d"}}, {"/x", "a", {"b"}}, {"F3", "b", {"c"}}}));
}

// The forms xkbcommon hands a key to the shortcut map follow the declared keys.
TEST(KeyRule, KeysAlsoHoldTheFormsTheyAreTypedIn)
{
    struct Case {
        const char* declared;
        QStringList held;
    };
    // The declared key stays first and the typed form follows. A keypad key is also held without
    // Num, and a digit with Shift also without Shift; "$", a letter and a function key gain
    // nothing. "Num++" is the keypad's plus, which gives a bare "+".
    const Case cases[] = {
        {"Ctrl+Num+1", {"Ctrl+Num+1", "Ctrl+1"}},
        {"Ctrl+Shift+2", {"Ctrl+Shift+2", "Ctrl+2"}},
        {"Num++", {"Num++", "+"}},
        {"Alt+Num+Enter", {"Alt+Num+Enter", "Alt+Enter"}},
        {"Ctrl+Shift+$", {"Ctrl+Shift+$"}},
        {"Ctrl+Shift+S", {"Ctrl+Shift+S"}},
        {"F2", {"F2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        QStringList held;
        for (const QKeySequence& key : WithTypedForms({QKeySequence(c.declared)}))
            held << key.toString(QKeySequence::PortableText);
        EXPECT_EQ(held, c.held);
    }
    // A form already declared is not held twice.
    EXPECT_EQ(WithTypedForms({QKeySequence("Ctrl+Num+1"), QKeySequence("Ctrl+Shift+1")}).size(), 3);
}

// The preferences first (they may bring back the last session's files, whose scan is waited
// for), then the command line's files (their scan waited for), then its switches.
TEST(StartupSequence, EachStepWaitsForTheOneBefore)
{
    struct Case {
        const char* name;
        bool reopen;
        QStringList parameters;
        QStringList expected;
    };
    QTemporaryDir dir;
    QFile clip(dir.filePath("clip.avi"));
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.close();
    // "reached" and "switches" stand in each row, so those two hooks run even with no file and no
    // switch. In the last row the reopened files' scan ends before "reached", and the command
    // line's own scan ends before the switches.
    const Case cases[] = {
        {"nothing", false, {}, {"prefs", "reached", "switches"}},
        {"switches only", false, {"/cd"}, {"prefs", "reached", "switches"}},
        {"a file",
         false,
         {dir.filePath("clip.avi"), "/cd"},
         {"prefs", "reached", "list clip.avi", "scan end", "switches"}},
        {"last files and a file",
         true,
         {dir.filePath("clip.avi"), "/cd"},
         {"prefs", "scan end", "reached", "list clip.avi", "scan end", "switches"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList log;
        std::vector<std::function<void()>> pending;
        // The preferences hook has to call the sequence, which does not exist until the hooks are
        // passed to it. The pointer is filled right after construction, so the constructor must
        // not call that hook.
        TStartupSequence* self = nullptr;
        TStartupSequence::THooks hooks;
        hooks.loadPreferences = [&] {
            log << "prefs";
            if (c.reopen) self->ReopeningStarted();
        };
        hooks.commandLineReached = [&] { log << "reached"; };
        hooks.listFiles = [&](const QStringList& files) { log << "list " + QFileInfo(files.value(0)).fileName(); };
        hooks.runSwitches = [&] { log << "switches"; };
        hooks.later = [&](std::function<void()> step) { pending.push_back(std::move(step)); };
        TStartupSequence sequence(c.parameters, hooks);
        self = &sequence;
        sequence.Start();
        // If this second call were not ignored, the log would hold "prefs" twice.
        sequence.Start(); // once only
        // The event loop: a scan ends whenever one runs and nothing else is pending.
        for (int turn = 0; turn < 10 && !sequence.Done(); ++turn) {
            // The ten turns are a limit and not a wait: a sequence that stalls falls out of the
            // loop and fails on Done instead of hanging the test. A scan ends only when no step is
            // pending, so a step run too early would stand before "scan end" in the log.
            if (!pending.empty()) {
                // Taken out and erased before it runs, because running it can append to the vector
                // and so invalidate a reference to its front.
                auto step = std::move(pending.front());
                pending.erase(pending.begin());
                step();
            } else if (sequence.Step() == TStartupStep::ReopeningLastFiles
                       || sequence.Step() == TStartupStep::ListingCommandLine) {
                log << "scan end";
                sequence.ScanEnded();
            }
        }
        EXPECT_TRUE(sequence.Done());
        EXPECT_EQ(log, c.expected);
    }
}

TEST(ViewLayout, EachModePlacesTheFrames)
{
    // The expected numbers follow from the panel: 280 wide with 8 on each side makes a column of
    // 296, and 962 - 296 leaves 666 for the video. The list frame starts under the panel at 200
    // and is 700 - 200 = 500 high.
    const QSize client(962, 700), panel(280, 200);
    struct Case {
        TViewMode mode;
        bool left;
        QRect video, listFrame, panel;
    };
    // With the column on the right, it starts at 666 and the panel at 666 + 8 = 674. The video
    // alone takes the whole client area and leaves the other two rectangles empty. In the reduced
    // view the video takes the list frame's place under the panel, still 296 wide although the
    // client area has 962.
    const Case cases[] = {
        {TViewMode::Normal, true, {296, 0, 666, 700}, {0, 200, 296, 500}, {8, 0, 280, 200}},
        {TViewMode::Normal, false, {0, 0, 666, 700}, {666, 200, 296, 500}, {674, 0, 280, 200}},
        {TViewMode::VideoOnly, true, {0, 0, 962, 700}, {}, {}},
        {TViewMode::Reduced, false, {0, 200, 296, 500}, {}, {8, 0, 280, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        const TFrameLayout l = LayOutFrames(c.mode, client, panel, c.left);
        EXPECT_EQ(l.video, c.video);
        EXPECT_EQ(l.listFrame, c.listFrame);
        EXPECT_EQ(l.panel, c.panel);
    }
    // The list is placed inside its frame, hence (0, 0); of the frame's 500 pixels, 500 - 444 = 56
    // stay free under it.
    EXPECT_EQ(LayOutFrames(TViewMode::Normal, client, panel, true).list, QRect(0, 0, 296, 444)) << "the label below";
}

// "Mettre Liste à …" only in the normal view; the reduced view is the 296-pixel column alone.
TEST_F(Structure, TheListsSideOnlyInTheNormalViewAndTheReducedViewIsTheColumn)
{
    auto window = OpenWithClip();
    auto& left = window->Registry().Get<TCheckAction>(ids::caListeGauche);
    ASSERT_TRUE(left.Checked());
    // ApplyText gives iaVue its value as text: "3" is the reduced view, "2" the video alone, "0"
    // the normal one. Each view is asserted before the trigger, as a refusal in the wrong view
    // would prove nothing.
    window->Action(ids::iaVue)->ApplyText("3");
    ASSERT_EQ(window->ViewMode(), TViewMode::Reduced);
    EXPECT_EQ(window->width(), 296);
    left.trigger();
    EXPECT_TRUE(left.Checked()) << "refused in the reduced view";
    window->Action(ids::iaVue)->ApplyText("2");
    ASSERT_EQ(window->ViewMode(), TViewMode::VideoOnly);
    left.trigger();
    EXPECT_TRUE(left.Checked()) << "refused in the video-only view";
    window->Action(ids::iaVue)->ApplyText("0");
    ASSERT_EQ(window->ViewMode(), TViewMode::Normal);
    left.trigger();
    EXPECT_FALSE(left.Checked());
    window->close();
}

// "Ne pas sélectionner les fichiers ouverts": the files a scan lists are selected, or not.
TEST_F(Structure, SelectingOpenedFilesFollowsItsAction)
{
    for (const char* name : {"a.avi", "b.avi", "c.avi"}) ASSERT_TRUE(WriteDVClip(dir.filePath(name), ClipSpec{}));
    auto window = Open();
    TCustomFichierListBox2& list = window->Session().List();
    auto& select = window->Registry().Get<TCheckAction>(ids::caSelectionnerOuverts);
    struct Case {
        bool on;
        int selected;
    };
    for (const Case& c : {Case{true, 3}, Case{false, 1}}) {
        SCOPED_TRACE(c.on);
        // Emptied first, so that the wait for three entries in the second round cannot be met by
        // the files of the first. The option is set before the files are opened, as it applies to
        // what a scan lists.
        window->Action(ids::naVider)->trigger();
        select.SetChecked(c.on);
        list.OpenPaths({dir.filePath("a.avi"), dir.filePath("b.avi"), dir.filePath("c.avi")});
        ASSERT_TRUE(WaitFor([&] { return list.Count() == 3 && !list.Busy(); }));
        EXPECT_EQ(list.SelectedCount(), c.selected) << "the current item is always selected";
    }
    window->close();
}

// A command's own condition: "Ouvrir avec..." (F3) waits for its program to exist.
TEST_F(Structure, CommandsFollowTheirOwnConditions)
{
    auto window = OpenWithClip();
    TCustomAbstractAction* f3 = window->Action(ids::ccOpenFichierF3);
    EXPECT_TRUE(f3->isVisible());
    EXPECT_FALSE(f3->isEnabled()) << "no program configured";
    // The program is given as a path, and RefreshActions is called by hand so that the new state
    // is there at once. An existing file enables the command; a path in the test's folder that was
    // never created disables it again.
    window->Action("waFichierF3")->ApplyText("/bin/true");
    window->RefreshActions();
    EXPECT_TRUE(f3->isEnabled());
    window->Action("waFichierF3")->ApplyText(dir.filePath("absent"));
    window->RefreshActions();
    EXPECT_FALSE(f3->isEnabled());

    // A command for the displayed file that its file condition hides.
    tCustomCmd hidden;
    hidden.Nombre = fnSingle;
    hidden.OnFileCondition = [](TEntry*, bool& visible, bool& enabled) { visible = enabled = false; };
    TNopeAction action;
    TActionRegistry registry;
    // The entry holds the address of hidden, so the command has to outlive the refreshes, and a
    // later change to it is seen by the next one.
    registry.Add("hidden", {&action, &action, TActionCategory::Mono, {}, {}, &hidden});
    TCustomFichierListBox2& list = window->Session().List();
    RefreshActions(registry, list, list.ActiveEntry(), window->Session().Engine());
    EXPECT_FALSE(action.isVisible());
    // Without a condition of its own the command follows the general rule: a file is active, so
    // its action is shown and enabled again.
    hidden.OnFileCondition = {};
    RefreshActions(registry, list, list.ActiveEntry(), window->Session().Engine());
    EXPECT_TRUE(action.isVisible() && action.isEnabled());
    window->close();
}

// Every action of the window is kept with the preferences, so a valued command remembers its
// last value; the actions the rule keeps out write nothing.
TEST_F(Structure, ValuedCommandsKeepTheirLastValue)
{
    auto window = OpenWithClip();
    // Twelve hours in the time shift dialog: half a day.
    answers.onDialog = [](QDialog& dialog) {
        // Runs on the real dialog and fills the field by its object name; 12 hours of 24 give the
        // 0.5 checked at the end.
        dialog.findChild<QSpinBox*>("hours")->setValue(12);
        dialog.accept();
    };
    TCustomAbstractAction* shift = window->Action(ids::ccDecalerHoraire);
    ASSERT_TRUE(WaitFor([&] { return shift->isEnabled(); }));
    shift->trigger();
    ASSERT_TRUE(WaitFor([&] { return !window->Session().Engine().Running() && !window->Busy(); }));
    answers.saveMode = spPortable;
    ASSERT_TRUE(window->close());
    window.reset();
    const QString text = PortableIniText(dir);
    ASSERT_FALSE(text.isEmpty());
    // The line break in front ties the key to the start of a line, so a longer key ending in the
    // same letters would not pass; it also holds the file to CR LF line ends.
    EXPECT_TRUE(text.contains("\r\nsettimedifference=")) << text.toStdString();

    window = Open();
    auto& kept = window->Registry().Get<TDoubleAction>(ids::ccDecalerHoraire);
    EXPECT_DOUBLE_EQ(kept.Value(), 0.5);
    EXPECT_FALSE(kept.Caption().isEmpty());
    window->close();
}

// As the program starts: Qt's own texts in French.
TEST(FrenchQt, QtsOwnButtonsSpeakFrench)
{
    // Installed before the button box is built, so that its buttons take their texts from the
    // translation.
    ASSERT_TRUE(InstallFrenchQtTranslation(*qApp)) << "qtbase_fr.qm is installed with Qt's translations";
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Annuler");
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove('&'), "Oui");
}
