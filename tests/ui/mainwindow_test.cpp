// The main window as a user meets it: files from the command line listed and shown with the
// texts kalvio-cli prints, the welcome text of an empty list, dropped folders scanned, command
// errors, and the preferences question at exit.
#include "ui/mainwindow.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest/QTest>
#include <QApplication>
#include <QClipboard>

#include "../text/qstringprint.h"
#include "commands/commandengine.h"
#include "commands/commandsession.h"
#include "dvclip.h"
#include "files/fileentry.h"
#include "files/filelist.h"
#include "framework/abstractaction.h"
#include "framework/valueactions.h"
#include "testtools.h"
#include "ui/dialogs/dialogservice.h"
#include "ui/panes/welcomeframe.h"
#include "windowtesting.h"

using namespace kalvio;
using namespace kalvio::fixtures;
using namespace kalvio::windowtesting;

namespace {

// Every answer scripted, every question remembered; confirmations answered "Non".
class FakeDialogs : public TDialogService {
public:
    using TDialogService::ShowError;
    // Text and cause are joined into one string, so that a test compares both at once. An empty
    // cause still leaves the separator: "Texte" alone is remembered as "Texte | ".
    void ShowError(const QString& text, const QString& cause) override { errors << text + " | " + cause; }
    void ShowInformation(const QString& text) override { infos << text; }
    TAnswer Confirm(const QString&, const QString& text, const std::vector<TAnswer>&) override
    {
        asked << text;
        return TAnswer::No;
    }
    // Returns the answer the test has put in saveMode. No value stands for a question left
    // unanswered, which is not the same as spNone, the choice to save nothing.
    std::optional<TSavePreferences> AskSaveMode(const QString& caption) override
    {
        captions << caption;
        return saveMode;
    }
    QStringList ChooseFiles(const QString&) override { return files; }
    QString ChooseFolder(const QString& title, const QString&) override
    {
        captions << title;
        return folder;
    }
    // The file and folder choosers and the save question all write to the same captions list, so a
    // test can check which questions came and in what order. The answer does not depend on the
    // title: a test sets openFile before it triggers the action.
    QString ChooseOpenFile(const QString& title, const QString&, const QString&) override
    {
        captions << title;
        return openFile;
    }
    QString ChooseSaveFile(const QString& title, const QString&, const QString&) override
    {
        captions << title;
        return saveFile;
    }
    QString openFile, saveFile;
    // Returns at once without showing the dialog, so no modal loop can hold up a test.
    bool RunDialog(QDialog&) override { return false; }
    std::optional<QColor> ChooseColor(const QColor&) override { return std::nullopt; }

    QStringList errors, infos, captions, files, asked;
    QString folder;
    std::optional<TSavePreferences> saveMode;
};

// The two folders where preferences can be stored lie in the test's own temporary folder: nothing
// of the user's is read, and what one window saves is found by the next window of the same test.
// The windows hold a pointer to the fixture's dialogs, so each test keeps its window in a local
// variable, which goes before the fixture does.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(Program()));
        ASSERT_TRUE(QDir().mkpath(Config()));
    }
    QString Program() const { return dir.filePath("program"); }
    QString Config() const { return dir.filePath("config"); }
    // Makes and shows a window, then lets it deal with its command line. The files named there may
    // still be loading on return, so a test that needs them also waits for the list's count, and
    // for Busy() to end where the scan matters.
    std::unique_ptr<TUIForm> Open(const QStringList& parameters)
    {
        TUIFormOptions options;
        options.places = {Program(), Config()};
        options.parameters = parameters;
        options.dialogs = &dialogs;
        auto window = std::make_unique<TUIForm>(options);
        window->show();
        EXPECT_TRUE(WaitFor([&] { return window->CommandLineDone(); }));
        return window;
    }
    // Closes the window choosing "Aucun", so that no store is left behind.
    void Close(std::unique_ptr<TUIForm>& window)
    {
        // The answer must be ready before close(), which asks the question when no store exists
        // yet. The window is then destroyed here, leaving the caller's pointer null.
        dialogs.saveMode = spNone;
        window->close();
        window.reset();
    }
    // The label must exist: the result of the search is used without a check.
    QString Text(TUIForm& window, const char* name)
    {
        return window.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }

    QTemporaryDir dir;
    FakeDialogs dialogs;
};

} // namespace

TEST_F(MainWindow, CommandLineFilesAreListedAndTheFirstShownAsKalvioCliPrintsIt)
{
    // The clip differs from b.avi, which is written with the default values, so the panel's texts
    // can only come from a.avi.
    ClipSpec type1;
    type1.dvType = 1;
    type1.pal = false;
    type1.wide = true;
    type1.audioRate = 32000;
    type1.frames = 30;
    ASSERT_TRUE(WriteDVClip(dir.filePath("a.avi"), type1));
    ASSERT_TRUE(WriteDVClip(dir.filePath("b.avi"), ClipSpec{}));
    // Four words for two files: the unknown switch and the file that does not exist must not be
    // listed, nor stop the others from being listed.
    auto window = Open({dir.filePath("a.avi"), dir.filePath("b.avi"), "/inconnu", dir.filePath("absent.avi")});
    ASSERT_TRUE(WaitFor([&] { return window->Session().List().Count() == 2; }));
    EXPECT_EQ(window->ViewMode(), TViewMode::Normal);
    EXPECT_EQ(Text(*window, "labSelect"), "1 fichier sur 2 - Tri alphabétique");
    EXPECT_EQ(Text(*window, "LabNom"), "a.avi");

    // The expected texts come from a run of kalvio-cli on the same file, so the window and the
    // command-line program are held to the same wording.
    const RunResult r = RunProgram(QStringLiteral(KALVIO_CLI), {"--no-prefs", "info", dir.filePath("a.avi")});
    const QJsonObject info = QJsonDocument::fromJson(r.out).object();
    // If the program had failed, the object would be empty and every field read below an empty
    // string; stopping here shows its error output instead.
    ASSERT_FALSE(info.isEmpty()) << r.err.toStdString();
    // Once the video view shows the first frame, the panel's audio of a type 1 file is what that
    // frame's packs say (12-bit sound); the rest is the file's as kalvio-cli reads it.
    ASSERT_TRUE(WaitFor([&] { return Text(*window, "labTimeStamp") == "0:00:00:00"; }));
    EXPECT_EQ(Text(*window, "labDatecode"), info["datecode_text"].toString());
    EXPECT_EQ(Text(*window, "LabTimecode"), info["timecode_text"].toString());
    EXPECT_EQ(Text(*window, "LabCodec"), info["codec"].toString() + " (type 1)");
    EXPECT_EQ(Text(*window, "LabImage"), info["picture_text"].toString() + info["aspect_text"].toString());
    // The file's own audio text and the panel's are both spelled out because they differ here:
    // "12(16) bits" from the file, "12Bits" once the frame's packs have been read.
    EXPECT_EQ(info["audio_text"].toString(), "32000Hz 12(16) bits  stéréo");
    EXPECT_EQ(Text(*window, "LabAudio1"), "32000Hz 12Bits stéréo");
    // 32000 samples a second, in two channels of 12 bits, make 32000 x 2 x 12 / 8 = 96000 bytes a
    // second.
    EXPECT_EQ(Text(*window, "LabAudio2"), "PCM 96000 octets/s");
    EXPECT_EQ(Text(*window, "LabDuree"), info["duration_text"].toString());

    // "Mettre Liste à Droite": the column goes to the right edge, the video to the left.
    QWidget* column = window->findChild<QWidget*>("Lframe");
    EXPECT_EQ(column->x(), 0);
    window->Action("caListeGauche")->trigger();
    // The column is 296 pixels wide, so with its right side on the window's edge it starts at the
    // width less 296. A second trigger puts it back at 0.
    EXPECT_EQ(column->x(), window->centralWidget()->width() - 296);
    EXPECT_EQ(window->findChild<QWidget*>("VueFrame")->x(), 0);
    window->Action("caListeGauche")->trigger();
    EXPECT_EQ(column->x(), 0);
    Close(window);
}

TEST_F(MainWindow, EmptyListShowsTheWelcomeTextAndOnlyPermanentActions)
{
    auto window = Open({});
    EXPECT_EQ(window->ViewMode(), TViewMode::Welcome);
    auto* welcome = window->findChild<TVideFrame*>("VideFrame");
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->isVisible());
    EXPECT_TRUE(welcome->toPlainText().startsWith("Glissez par drag & drop un ou plusieurs fichiers"));
    // An action that needs files must be hidden when there are none, not just disabled, while the
    // permanent ones stay visible.
    struct Case {
        const char* action;
        bool visible;
    };
    for (const Case& c : {Case{"saOpenFiles", true}, Case{"naInterrompreTous", true},
                          Case{"caSelectionnerOuverts", true}, Case{"naVider", true}, Case{"naSelectionnerTout", false},
                          Case{"ccRenommer", false}, Case{"naOrdreAlpha", false}}) {
        TCustomAbstractAction* a = window->Action(c.action);
        ASSERT_NE(a, nullptr) << c.action;
        EXPECT_EQ(a->isVisible(), c.visible) << c.action;
    }
    // A menu whose every item is hidden goes with them; help, options and about stay.
    QStringList menus;
    // Only the visible entries of the menu bar are collected, in order, so a menu that should have
    // gone and one that is missing both break the comparison.
    for (QAction* m : window->menuBar()->actions())
        if (m->isVisible()) menus << m->text();
    EXPECT_EQ(menus, (QStringList{"Fichiers", "?"}));
    Close(window);
}

TEST_F(MainWindow, ADroppedFolderIsScannedAndCommandsFollowTheSelection)
{
    // The clips lie one level below the folder that is dropped, "videos", so they are found only
    // if the scan goes down into subfolders.
    const QString folder = dir.filePath("videos/2024");
    ASSERT_TRUE(QDir().mkpath(folder));
    ClipSpec undated;
    undated.noDate = {{0, 25}};
    ASSERT_TRUE(WriteDVClip(folder + "/dated.avi", ClipSpec{}));
    ASSERT_TRUE(WriteDVClip(folder + "/undated.avi", undated));
    auto window = Open({});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir.filePath("videos"))});
    // The drag enters (the window becomes the target), then drops.
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The events are sent straight to the window, without a real mouse. The entering one comes
    // first and must be accepted, as a real drag drops only on a target that has accepted it.
    QCoreApplication::sendEvent(window.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);
    ASSERT_TRUE(WaitFor([&] { return window->Session().List().Count() == 2 && !window->Session().List().Busy(); }));
    ASSERT_TRUE(WaitFor([&] { return window->ViewMode() == TViewMode::Normal; }));
    // "Ajouter le datecode" applies to a file with a datecode only.
    TCustomFichierListBox2& list = window->Session().List();
    const int undatedRow = list.IndexOfPath(folder + "/undated.avi");
    // The active file and the selected ones are separate things, so both are set to the undated
    // file. The rows are changed one by one and the result is announced once by ReportCounts(),
    // before the actions are looked at.
    list.Activate(undatedRow);
    for (int i = 0; i < list.Count(); ++i) list.SetSelected(i, i == undatedRow);
    list.ReportCounts();
    // The action stays visible, since there are files, but is disabled, as the only selected file
    // has no datecode.
    EXPECT_TRUE(window->Action("ccAjouterDatecode")->isVisible());
    EXPECT_FALSE(window->Action("ccAjouterDatecode")->isEnabled());
    // With both files selected one dated file is enough to enable the command; the undated one
    // does not block it.
    list.SelectAllOrCurrent(true);
    EXPECT_TRUE(window->Action("ccAjouterDatecode")->isEnabled());
    EXPECT_EQ(Text(*window, "labSelect"), "2 fichiers sur 2 - Tri alphabétique");
    Close(window);
}

// A raw DV file and a capture cut short, from a dropped folder: listed, shown for what they are,
// and a command that refuses them says why in the error box's details.
TEST_F(MainWindow, RawDVAndCutCapturesAreListedShownAndRefusedWithTheirCause)
{
    const QString folder = dir.filePath("capture");
    ASSERT_TRUE(QDir().mkpath(folder));
    ClipSpec clipSpec;
    clipSpec.frames = 30;
    const QString raw = folder + "/bande.dv", cut = folder + "/coupe.avi";
    ASSERT_TRUE(WriteRawDV(raw, clipSpec));
    ASSERT_TRUE(WriteDVClip(cut, clipSpec));
    // Halving the file keeps the headers at its start and loses its end, as when a capture stops
    // in the middle. QFile can resize by name, so the file is not opened.
    QFile f(cut);
    ASSERT_TRUE(f.resize(f.size() / 2));
    auto window = Open({});
    EXPECT_TRUE(window->findChild<TVideFrame*>("VideFrame")->toPlainText().contains(".avi, .dv et .dif"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder)});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);
    TCustomFichierListBox2& list = window->Session().List();
    ASSERT_TRUE(WaitFor([&] { return list.Count() == 2 && !list.Busy(); }));
    ASSERT_TRUE(WaitFor([&] { return window->ViewMode() == TViewMode::Normal; }));

    list.Activate(list.IndexOfPath(raw));
    ASSERT_TRUE(WaitFor([&] { return Text(*window, "LabNom") == "bande.dv"; }));
    EXPECT_EQ(Text(*window, "LabCodec"), "dvsd (DV brut)");
    EXPECT_EQ(Text(*window, "LabImage"), "720 x 576 (Pal 4x3)");
    EXPECT_EQ(Text(*window, "labDatecode"), " 08/07/2024 19:55:58");
    // The first file shown: the video view plays its first frame.
    EXPECT_TRUE(WaitFor([&] { return Text(*window, "labTimeStamp") == "0:00:00:00"; }));

    // The list hands out its general entry type; the cast gives access to what is known of a video
    // file. The expected tooltip and error cause are then taken from the entry itself and not
    // spelled out again.
    const auto* entry = dynamic_cast<const TaviFichier*>(list.EntryAt(list.IndexOfPath(cut)).get());
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->CutShort());
    const QString truncated = entry->TruncatedText();
    list.Activate(list.IndexOfPath(cut));
    ASSERT_TRUE(WaitFor([&] { return Text(*window, "LabNom") == "coupe.avi"; }));
    EXPECT_EQ(window->findChild<QLabel*>("LabDuree")->toolTip(), truncated);

    // Checked before the command starts: listing and showing the two files must raise no error,
    // and the command will add its own.
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();

    // "Modifier le codec" on both: each refused, each with its reason.
    list.SelectAllOrCurrent(true);
    // The command is found by its script name and started through the session with its argument,
    // so the test does not depend on the menu.
    tCustomCmd* codec = window->Session().Catalogue().CommandByScriptName("codec");
    ASSERT_NE(codec, nullptr);
    ASSERT_TRUE(window->Session().Start(codec, {"dv25"}));
    ASSERT_TRUE(WaitFor([&] { return dialogs.errors.size() == 2; }));
    // One error for each file, in the order of the list. Before the bar stands the message, with
    // the line saying that the current file was interrupted; after it the cause and what the user
    // can do.
    EXPECT_EQ(dialogs.errors,
              (QStringList{"Le fichier " + raw
                               + " n'est pas un fichier AVI\nLe fichier courant a été interrompu. | "
                                 "convertissez-le d'abord en AVI (type 1 ou 2)",
                           "Le fichier " + cut + " est tronqué\nLe fichier courant a été interrompu. | " + truncated
                               + " ; convertissez-le d'abord en type 1 ou 2 pour le réparer"}));
    Close(window);
}

TEST_F(MainWindow, PasteFollowsTheClipboard)
{
    auto window = Open({});
    // The clipboard may hold anything when the test starts. Plain text puts it in a known state in
    // which there is no file to paste, so the action must become disabled before it can be seen to
    // become enabled.
    QGuiApplication::clipboard()->setText("du texte");
    ASSERT_TRUE(WaitFor([&] { return !window->Action("naPasteFiles")->isEnabled(); }));
    ASSERT_TRUE(WriteDVClip(dir.filePath("copie.avi"), ClipSpec{}));
    // Allocated with new and not deleted here, because the clipboard takes ownership of the data
    // in setMimeData().
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(dir.filePath("copie.avi"))});
    QGuiApplication::clipboard()->setMimeData(data);
    ASSERT_TRUE(WaitFor([&] { return window->Action("naPasteFiles")->isEnabled(); }));
    window->Action("naPasteFiles")->trigger();
    ASSERT_TRUE(WaitFor([&] { return window->Session().List().Count() == 1; }));
    Close(window);
}

TEST_F(MainWindow, CommandErrorsShowTheirKindAndCause)
{
    auto window = Open({});
    struct Case {
        TErrorType kind;
        const char* shown;
    };
    // The kind decides the line added to the text: none for etNoError, the interruption of the
    // current file for etError, that of the whole command for etAllError. The cause is passed on
    // unchanged in all three cases.
    for (const Case& c :
         {Case{etNoError, "Texte | cause"}, Case{etError, "Texte\nLe fichier courant a été interrompu. | cause"},
          Case{etAllError, "Texte\nLa commande va être interrompue. | cause"}}) {
        dialogs.errors.clear();
        // Called directly on the engine with no command running, which leaves only the wording to
        // test. The message reaches the dialogs before the call returns, so nothing is awaited.
        window->Session().Engine().ReportError("Texte", c.kind, "cause");
        EXPECT_EQ(dialogs.errors, QStringList{QString::fromUtf8(c.shown)});
    }
    Close(window);
}

TEST_F(MainWindow, ExitAsksWhereToSaveWhenNoStoreExists)
{
    auto window = Open({});
    dialogs.saveMode = std::nullopt; // the dialog closed by its title bar
    // Without an answer the close is refused, whereas spNone lets the window close without saving.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible()) << "the program keeps running";
    EXPECT_EQ(dialogs.captions, QStringList{"Enregistrement des préférences de Kalvio"});
    dialogs.saveMode = spPortable;
    // A changed value to look for, first in the written file and then in the next window.
    window->Action("iaVolume")->ApplyText("4000");
    EXPECT_TRUE(window->close());
    window.reset();
    QFile ini(Program() + "/Kalvio.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The INI is UTF-16 behind a two-byte mark. The mark is skipped and the remaining bytes are
    // halved to count the characters: a file of 102 bytes gives (102 - 2) / 2 = 50 units.
    const QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(ini.readAll().constData() + 2), (ini.size() - 2) / 2);
    EXPECT_TRUE(text.startsWith("[]\r\nVersion=Kalvio 8.1.0 fr de Brezac\r\n")) << text.left(80).toStdString();
    EXPECT_TRUE(text.contains("[UIForm]\r\n"));
    EXPECT_TRUE(text.contains("\r\nVolume=4000\r\n"));
    // The portable choice writes beside the program only; the store of the configuration folder
    // must not appear as well.
    EXPECT_FALSE(QFile::exists(Config() + "/Brezac/Kalvio.conf"));

    // The next start finds the INI and asks nothing at exit.
    dialogs.captions.clear();
    auto again = Open({});
    // No mode was given to this window: it took the portable one from the INI it found.
    EXPECT_EQ(again->Preferences().Mode(), spPortable);
    auto* volume = dynamic_cast<TIntegerAction*>(again->Action("iaVolume"));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->Value(), 4000) << "the saved volume came back";
    EXPECT_TRUE(again->close());
    EXPECT_TRUE(dialogs.captions.isEmpty());
}

// Each key reaches one action: the window's before the list's; the loser keeps its declared key.
TEST_F(MainWindow, EachKeyHasOneOwner)
{
    auto window = Open({});
    // The loser is an action that declares the same key and must give it up; it is null where only
    // the owner is checked.
    struct Case {
        QKeySequence key;
        const char* owner;
        const char* loser;
    };
    const Case cases[] = {
        {QKeySequence("Esc"), "naInterrompreTous", nullptr},
        {QKeySequence("Shift+Ctrl+X"), "ccExporterScenesExcel", "naVider"},
        {QKeySequence("Ctrl+X"), "ccExporterScenesTexte", nullptr},
        {QKeySequence("Shift+Ctrl+S"), "ccCreerSrt", nullptr},
        {QKeySequence("Shift+Ctrl+2"), "ccConvertirDV2", "ccCorrigerType2"},
        {QKeySequence("F9"), "naAvanceScene", "naParentFolder"},
        {QKeySequence("Ctrl+M"), "caMute", nullptr},
    };
    // The search goes through the window's own actions. When two enabled actions hold the same key
    // in one window, Qt finds the shortcut ambiguous and triggers neither, hence the need for one
    // owner.
    QList<QAction*> everything = window->actions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toString().toStdString());
        QStringList owners;
        for (QAction* a : everything)
            if (a->shortcuts().contains(c.key)) owners << a->objectName();
        // Comparing the whole list catches both failures: a key that nobody holds and a key held
        // twice.
        EXPECT_EQ(owners, QStringList{c.owner});
        if (c.loser) {
            QAction* loser = window->Action(c.loser);
            ASSERT_NE(loser, nullptr);
            // The key is gone from the loser's active shortcuts but still among its declared keys
            // in the registry. For Ctrl+Shift+X, naVider goes on declaring the key while
            // ccExporterScenesExcel fires.
            EXPECT_FALSE(loser->shortcuts().contains(c.key));
            EXPECT_TRUE(window->Registry().Find(c.loser)->declaredKeys.contains(c.key));
        }
    }
    Close(window);
}

TEST_F(MainWindow, EscapeDuringAScanInterruptsIt)
{
    const QString folder = dir.filePath("archive");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(WriteDVClip(folder + "/clip.avi", ClipSpec{}));
    // 400 more names for the same clip, from copy000.avi to copy399.avi, give the scan enough work
    // to be interrupted. Links are quick to make; a copy is made only where linking fails.
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(QFile::link(folder + "/clip.avi", folder + QString("/copy%1.avi").arg(i, 3, 10, QChar('0')))
                    || QFile::copy(folder + "/clip.avi", folder + QString("/copy%1.avi").arg(i, 3, 10, QChar('0'))));
    auto window = Open({});
    // The key is sent as a shortcut of the window, and shortcuts answer in the active window only.
    QApplication::setActiveWindow(window.get());
    window->Session().List().OpenFolder(folder);
    ASSERT_TRUE(WaitFor([&] { return window->Session().List().Count() > 0; }));
    // The scan must have begun and not yet ended when the key is pressed. If it were already over,
    // the test stops here and does not go on to check an interruption that never took place.
    ASSERT_TRUE(window->Session().List().Busy());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !window->Session().List().Busy(); }, 10000));
    // The folder holds 401 files, the clip and its 400 other names, so a smaller count shows that
    // the scan was cut short.
    EXPECT_LT(window->Session().List().Count(), 401) << "the scan stopped before the end";
    Close(window);
}

TEST_F(MainWindow, ClosingDuringAConversionWaitsForItsInterruption)
{
    ClipSpec longClip;
    // Long enough for the conversion to be still running when the window is closed.
    longClip.frames = 3000;
    longClip.pictureCycle = 25;
    ASSERT_TRUE(WriteDVClip(dir.filePath("long.avi"), longClip));
    auto window = Open({dir.filePath("long.avi")});
    ASSERT_TRUE(WaitFor([&] { return window->Session().List().Count() == 1; }));
    TCustomAbstractAction* convert = window->Action("ccConvertirDV1");
    ASSERT_NE(convert, nullptr);
    // QAction ignores a trigger while it is disabled, so the conversion would not start if the
    // action were triggered too early.
    ASSERT_TRUE(WaitFor([&] { return convert->isEnabled(); }));
    convert->trigger();
    // Closing before the command is under way would test the plain exit only.
    ASSERT_TRUE(WaitFor([&] { return window->Busy(); }));
    // The close is done by hand and not with Close(), which drops the result of close() and
    // destroys the window before the engine can be looked at.
    dialogs.saveMode = spNone;
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->Session().Engine().Running()) << "the close returned once the command had ended";
    EXPECT_FALSE(window->Busy());
    window.reset();
}

TEST_F(MainWindow, TheLastSessionsFilesComeBackUnlessTheFlagIsOff)
{
    ASSERT_TRUE(WriteDVClip(dir.filePath("a.avi"), ClipSpec{}));
    ASSERT_TRUE(WriteDVClip(dir.filePath("b.avi"), ClipSpec{}));
    auto window = Open({dir.filePath("a.avi"), dir.filePath("b.avi")});
    ASSERT_TRUE(WaitFor([&] { return window->Session().List().Count() == 2; }));
    TCustomFichierListBox2& list = window->Session().List();
    list.Activate(list.IndexOfPath(dir.filePath("b.avi")));
    // The list of files can only come back from a store, so this exit has to write one. Later
    // exits find it, and the mode is not set again.
    dialogs.saveMode = spPortable;
    ASSERT_TRUE(window->close());
    window.reset();

    // The next start lists them again, b active, and a command-line file joins them.
    ASSERT_TRUE(WriteDVClip(dir.filePath("c.avi"), ClipSpec{}));
    // Three files are expected, the two remembered and the one given now: the command line adds to
    // the last session and does not replace it.
    window = Open({dir.filePath("c.avi")});
    ASSERT_TRUE(WaitFor([&] { return window->Session().List().Count() == 3 && !window->Session().List().Busy(); }));
    EXPECT_TRUE(window->Session().List().IndexOfPath(dir.filePath("a.avi")) >= 0);
    // The flag is set by its text, "faux" being the French for false, and is saved when this
    // window closes, so it takes effect at the following start.
    window->Action("baOpenlastFiles")->ApplyText("faux");
    ASSERT_TRUE(window->close());
    window.reset();

    window = Open({});
    EXPECT_EQ(window->Session().List().Count(), 0) << "with the flag off no file comes back";
    EXPECT_EQ(window->ViewMode(), TViewMode::Welcome);
    ASSERT_TRUE(window->close());
}

TEST_F(MainWindow, TheLastActiveFileIsCurrentAgain)
{
    ASSERT_TRUE(WriteDVClip(dir.filePath("a.avi"), ClipSpec{}));
    ASSERT_TRUE(WriteDVClip(dir.filePath("b.avi"), ClipSpec{}));
    auto window = Open({dir.filePath("a.avi"), dir.filePath("b.avi")});
    ASSERT_TRUE(WaitFor([&] { return window->Session().List().Count() == 2; }));
    TCustomFichierListBox2& list = window->Session().List();
    // The second file is made active, so that finding it again cannot be the effect of the first
    // file being chosen by default.
    list.Activate(list.IndexOfPath(dir.filePath("b.avi")));
    dialogs.saveMode = spPortable;
    ASSERT_TRUE(window->close());
    window.reset();
    // Opened with no file on the command line, so that nothing competes with the remembered one
    // for being the active file.
    window = Open({});
    ASSERT_TRUE(WaitFor([&] { return window->Session().List().Count() == 2 && !window->Session().List().Busy(); }));
    EXPECT_EQ(window->Session().List().ActivePath(), dir.filePath("b.avi"));
    EXPECT_EQ(Text(*window, "LabNom"), "b.avi");
    ASSERT_TRUE(window->close());
}

TEST_F(MainWindow, APlaylistSavedAndOpenedBringsTheFilesBack)
{
    ASSERT_TRUE(WriteDVClip(dir.filePath("a.avi"), ClipSpec{}));
    ASSERT_TRUE(WriteDVClip(dir.filePath("b.avi"), ClipSpec{}));
    auto window = Open({dir.filePath("a.avi"), dir.filePath("b.avi")});
    TCustomFichierListBox2& list = window->Session().List();
    ASSERT_TRUE(WaitFor([&] { return list.Count() == 2 && !list.Busy(); }));
    // Given without an extension, to show that the program adds .txt to the name chosen in the
    // dialog.
    dialogs.saveFile = dir.filePath("famille");
    window->Action("waSavePlayList")->trigger();
    ASSERT_TRUE(QFile::exists(dir.filePath("famille.txt"))) << "written with the extension .txt";
    // The list is emptied first, so the two files counted below can only come from the playlist.
    window->Action("naVider")->trigger();
    EXPECT_EQ(list.Count(), 0);
    dialogs.openFile = dir.filePath("famille.txt");
    window->Action("waOpenPlayList")->trigger();
    ASSERT_TRUE(WaitFor([&] { return list.Count() == 2 && !list.Busy(); }));
    EXPECT_EQ(dialogs.captions.mid(0, 2),
              (QStringList{"Sauver la playlist sous...", "Sélectionnez la playlist à ouvrir"}));
    // An empty name is what the chooser gives back when the user cancels.
    dialogs.openFile.clear();
    window->Action("waOpenPlayList")->trigger();
    EXPECT_EQ(list.Count(), 2) << "a cancelled dialog changes nothing";
    Close(window);
}

TEST_F(MainWindow, TheListsKeysMoveAndRemoveAndItsHintCounts)
{
    for (const char* name : {"a.avi", "b.avi", "c.avi"}) ASSERT_TRUE(WriteDVClip(dir.filePath(name), ClipSpec{}));
    auto window = Open({dir.filePath("a.avi"), dir.filePath("b.avi"), dir.filePath("c.avi")});
    TCustomFichierListBox2& list = window->Session().List();
    ASSERT_TRUE(WaitFor([&] { return list.Count() == 3 && !list.Busy(); }));
    // Both steps are needed for the keys to arrive: the window must be the active one and the list
    // must have the focus in it.
    QApplication::setActiveWindow(window.get());
    auto* view = window->findChild<QListWidget*>("lf");
    ASSERT_NE(view, nullptr);
    view->setFocus();
    // The hint has a wording for one file, one for several and one for none, and the test meets
    // all three: 1 of 3, then 2 of 3, and at the end none of 0.
    EXPECT_EQ(view->toolTip(), "Un fichier sélectionné sur 3");
    // Down moves the selection from a to b. Shift+Down then extends it from b to c, which makes
    // two of three, and Delete takes those two out, leaving a.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(Text(*window, "LabNom"), "b.avi");
    EXPECT_EQ(list.ActivePath(), dir.filePath("b.avi"));
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view->toolTip(), "2 fichiers sélectionnés sur 3");
    EXPECT_EQ(Text(*window, "labSelect"), "2 fichiers sur 3 - Tri alphabétique");
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.ActivePath(), dir.filePath("a.avi")) << "the item before the removed ones is current";
    EXPECT_EQ(view->toolTip(), "Un fichier sélectionné sur 1");
    EXPECT_EQ(view->count(), 1);
    EXPECT_TRUE(QFile::exists(dir.filePath("b.avi")) && QFile::exists(dir.filePath("c.avi")))
        << "removed from the list only";
    // Removes the last file through the action where Delete used the key, and shows the hint of an
    // empty list.
    window->Action("naOterSelection")->trigger();
    EXPECT_EQ(view->toolTip(), "Aucun fichier sélectionné sur 0");
    Close(window);
}

TEST_F(MainWindow, PreferredFolderAndPlaylistNamesAreChosenAndKept)
{
    const QString favourite = dir.filePath("favori");
    ASSERT_TRUE(QDir().mkpath(favourite + "/2025"));
    // The clip lies in a subfolder and its extension is in capitals: the search must go down a
    // level and ignore the case of the extension.
    ASSERT_TRUE(WriteDVClip(favourite + "/2025/x.AVI", ClipSpec{}));
    auto window = Open({});
    // A pointer and not a reference, because the test opens a second window and has to turn to
    // that window's list.
    TCustomFichierListBox2* list = &window->Session().List();
    dialogs.folder = favourite;
    // This action only chooses the folder's name; the next one opens the folder.
    window->Action("waPreferredFolderName")->trigger();
    window->Action("naOpenPreferredFolder")->trigger();
    ASSERT_TRUE(WaitFor([&] { return list->Count() == 1 && !list->Busy(); }))
        << "the folder searched with its subfolders";

    // The name is asked for with the open dialog although the file does not exist yet. Its
    // extension .lst must be kept, where the ordinary save adds .txt to a bare name.
    dialogs.openFile = dir.filePath("ma liste.lst");
    window->Action("waPreferredPlayListName")->trigger();
    window->Action("naSavePreferredPlayList")->trigger();
    ASSERT_TRUE(QFile::exists(dir.filePath("ma liste.lst")))
        << "the preferred playlist is written under its exact name";
    window->Action("naVider")->trigger();
    window->Action("naOpenPreferredPlayList")->trigger();
    ASSERT_TRUE(WaitFor([&] { return list->Count() == 1 && !list->Busy(); }));
    EXPECT_EQ(dialogs.captions, (QStringList{"Choisir le dossier préféré", "Choisir la playlist préférée"}));
    dialogs.saveMode = spPortable;
    ASSERT_TRUE(window->close());
    window.reset();

    // Both names come back at the next start.
    window = Open({});
    // The first window's list went with it, so the pointer must be set again before it is used.
    list = &window->Session().List();
    // The last session's file comes back by itself. It is awaited and then removed, so that each
    // count of 1 below shows the work of one command.
    ASSERT_TRUE(WaitFor([&] { return !list->Busy(); }));
    window->Action("naVider")->trigger();
    window->Action("naOpenPreferredPlayList")->trigger();
    ASSERT_TRUE(WaitFor([&] { return list->Count() == 1 && !list->Busy(); }));
    window->Action("naVider")->trigger();
    window->Action("naOpenPreferredFolder")->trigger();
    ASSERT_TRUE(WaitFor([&] { return list->Count() == 1 && !list->Busy(); }));
    ASSERT_TRUE(window->close());
}

// A name that is not UTF-8 decodes to the valid name of another file here: the scan lists only
// the valid one and says which it left out; a command-line word of the kind is never opened.
TEST_F(MainWindow, NamesThatAreNotUtf8AreRefusedAndNeverStandForAnotherFile)
{
    const QString folder = dir.filePath("noms");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The three bytes are the UTF-8 form of U+FFFD, the character a decoder puts in place of an
    // invalid byte. The file is therefore valid, and its name is what the bad name "a\xff.avi"
    // becomes once decoded.
    const QString valid = folder + QString::fromUtf8("/a\xEF\xBF\xBD.avi");
    ASSERT_TRUE(WriteDVClip(valid, ClipSpec{}));
    // Built from bytes, as a QString cannot hold the invalid one. It must outlive the guard made
    // below, which keeps a pointer to these bytes and deletes the file even when an ASSERT leaves
    // the test early.
    const QByteArray raw = QFile::encodeName(folder) + "/a\xff.avi";
    ASSERT_TRUE(QFile::copy(valid, folder + "/tmp.avi"));
    // The C function takes the name as bytes, while Qt would encode a QString and so reach the
    // other file. Hence the copy under a plain name first, then this rename.
    ASSERT_EQ(::rename(QFile::encodeName(folder + "/tmp.avi").constData(), raw.constData()), 0);
    // Qt cannot remove it by its decoded name.
    const std::unique_ptr<const char, void (*)(const char*)> removeRaw(raw.constData(),
                                                                       [](const char* p) { ::unlink(p); });
    auto window = Open({});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder)});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);
    TCustomFichierListBox2& list = window->Session().List();
    // The error is awaited together with the list, since the scan must both list the valid file
    // and report the other.
    ASSERT_TRUE(WaitFor([&] { return list.Count() == 1 && !list.Busy() && !dialogs.errors.isEmpty(); }));
    EXPECT_EQ(list.Paths(), QStringList{valid});
    // The message shows the decoded name, which looks the same as the valid file's. It has no
    // cause, so the remembered text ends with the bare separator.
    EXPECT_EQ(dialogs.errors, QStringList{"Nom de fichier illisible (pas en UTF-8) : " + valid + " | "});
    Close(window);

    dialogs.errors.clear();
    TUIFormOptions options;
    options.places = {Program(), Config()};
    // Words that could not be decoded are handed over apart from the ordinary parameters. Open()
    // fills only the latter, so the window is made by hand here.
    options.unreadableParameters = {QFile::decodeName(raw)};
    options.dialogs = &dialogs;
    window = std::make_unique<TUIForm>(options);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->CommandLineDone(); }));
    EXPECT_EQ(window->Session().List().Count(), 0) << "the file of the same decoded name is not opened";
    EXPECT_EQ(dialogs.errors, QStringList{"Nom de fichier illisible (pas en UTF-8) : " + valid + " | "});
    Close(window);
}

TEST_F(MainWindow, TheDamageReportIsWrittenAndThePanelShowsItsCount)
{
    ClipSpec damaged;
    damaged.frames = 20;
    // Three damaged frames, 2, 3 and 11: the first two in the picture, the last in the sound of
    // one channel. The count shown must be 3, so damaged sound counts as well, and several blocks
    // in one frame count once.
    damaged.damage = {{.frame = 2, .sequence = 0, .firstBlock = 0, .blocks = 3, .sta = 0x7},
                      {.frame = 3, .sequence = 1, .firstBlock = 9, .blocks = 2, .sta = 0x2},
                      {.frame = 11, .channel = 1, .firstSample = 0, .samples = 4}};
    ClipSpec clean;
    clean.frames = 20;
    ASSERT_TRUE(WriteDVClip(dir.filePath("abimee.avi"), damaged));
    ASSERT_TRUE(WriteDVClip(dir.filePath("propre.avi"), clean));
    auto window = Open({dir.filePath("abimee.avi"), dir.filePath("propre.avi")});
    TCustomFichierListBox2& list = window->Session().List();
    ASSERT_TRUE(WaitFor([&] { return list.Count() == 2 && !list.Busy(); }));
    QLabel* line = window->findChild<QLabel*>("labDommages");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(Text(*window, "LabNom"), "abimee.avi");
    // The damage is already in the file, but the line depends on a report having been written, not
    // on the file being opened.
    EXPECT_FALSE(line->isVisible()) << "no report yet";

    // The command of the "Vidéo" menu, on both files.
    list.SelectAllOrCurrent(true);
    QAction* report = window->Action("ccRapportDommages");
    ASSERT_TRUE(report->isEnabled());
    report->trigger();
    // The command works in the background: both reports, each beside its clip and named after it,
    // must be there, and the panel must have been refreshed for the active file.
    ASSERT_TRUE(WaitFor([&] {
        return QFileInfo::exists(dir.filePath("abimee_dommages.txt"))
               && QFileInfo::exists(dir.filePath("propre_dommages.txt")) && line->isVisible();
    }));
    EXPECT_EQ(line->text(), "Images endommagées : 3");
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();

    // A report that counts none shows no line.
    list.Activate(list.IndexOfPath(dir.filePath("propre.avi")));
    ASSERT_TRUE(WaitFor([&] { return Text(*window, "LabNom") == "propre.avi"; }));
    EXPECT_FALSE(line->isVisible());
    // Going back to the damaged file must bring the line back without running the command again.
    list.Activate(list.IndexOfPath(dir.filePath("abimee.avi")));
    ASSERT_TRUE(WaitFor([&] { return line->isVisible(); }));
    EXPECT_EQ(line->text(), "Images endommagées : 3");
    Close(window);
}
