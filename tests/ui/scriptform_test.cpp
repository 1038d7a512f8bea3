// The script window: the new script run as it comes, the messages of a failed compilation and of
// a failed run, the status across new, modified, saved and opened scripts with the window's own
// dialog titles and types, a macro recorded from actions and replayed, an endless script stopped,
// the keys of the window only, Ctrl+V in the editor, a dropped script, the bar's buttons and the
// menus, the window hidden on close, the recent scripts kept in the settings, the editor's colours, and the desktop answers
// of the file manager's questions.
#include "ui/windows/scriptform.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest/QTest>

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <thread>

#include "../text/qstringprint.h"
#include "commands/shellservices.h"
#include "ui/styleicon.h"
#include "framework/actionlist.h"
#include "framework/bzscript.h"
#include "framework/checkaction.h"
#include "framework/fichierman.h"
#include "framework/preferences.h"
#include "framework/valueactions.h"
#include "ui/windows/dialogfichiermanui.h"
#include "ui/windows/scripthighlighter.h"
#include "windowtesting.h"

using namespace kalvio;
using namespace kalvio::windowtesting;

namespace {

// Compared whole with what Confirm received, so the \r\n inside the text counts as much as the
// words.
const QString kSaveQuestion =
    QStringLiteral("Voulez-vous sauver le fichier ouvert ?\r\nSinon, toutes les modifications seront perdues");
// What the message pane holds after a good run, one string per line. Pane() splits on the line
// breaks, so a leftover line from an earlier run would make the comparison fail.
const QStringList kSucceeded{QStringLiteral("*** Compilation succeeded ***"),
                             QStringLiteral("*** Exécution réussie ***")};
// The second label reads (*.*), with two spaces before it, while its pattern is a single *.
// Requests are compared with these values whole, and the DialogFilter test expects the labels to
// pass through unchanged, double space included.
const QList<TFileFilter> kScriptFilters{{QStringLiteral("Fichiers textes (*.txt)"), {QStringLiteral("*.txt")}},
                                        {QStringLiteral("Tous Fichiers  (*.*)"), {QStringLiteral("*")}}};

// Answers the file manager's questions from the test's script and records them; a question the
// script did not expect fails the test and is cancelled.
class ScriptedFileUi : public TFichierManUi {
public:
    // Queues of replies, taken from the front. A test pushes a reply before it triggers the
    // action, because the dialog is asked for while the action runs.
    std::deque<QString> openAnswers, saveAnswers;
    std::deque<TAnswer> answers;
    QList<TFileDialogRequest> openRequests, saveRequests;
    QStringList questions, errors;
    // Counts the calls to ClipboardFiles. The keys test uses it to tell whether Ctrl+V reached the
    // file manager or stayed in the editor.
    int clipboardAsked = 0;

    std::optional<QString> AskOpenFile(const TFileDialogRequest& request) override
    {
        openRequests << request;
        return Next(openAnswers, "open dialog");
    }
    std::optional<QString> AskSaveFile(const TFileDialogRequest& request) override
    {
        saveRequests << request;
        return Next(saveAnswers, "save dialog");
    }
    std::optional<QString> AskFolder(const QString&, const QString&) override
    {
        ADD_FAILURE() << "unexpected folder dialog";
        return std::nullopt;
    }
    // The text is recorded before the queue is looked at, so an unexpected question is still in
    // the list when the failure is read. Cancel is the fallback, which keeps the test going with
    // an answer.
    TAnswer Confirm(const QString& text, const std::vector<TAnswer>&) override
    {
        questions << text;
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return TAnswer::Cancel;
        }
        const TAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowError(const QString& text) override { errors << text; }
    // The empty list means there is no file to paste; only the call itself is counted.
    QStringList ClipboardFiles() override
    {
        ++clipboardAsked;
        return {};
    }
    void ShowInFolder(const QString&) override {}
    void StartDrag(const QString&) override {}

private:
    // Takes the front reply. An empty queue records a failure and returns nullopt, the same value
    // a cancelled dialog gives, so the caller goes on normally and the test reports the surprise.
    static std::optional<QString> Next(std::deque<QString>& queue, const char* what)
    {
        if (queue.empty()) {
            ADD_FAILURE() << "unexpected " << what;
            return std::nullopt;
        }
        const QString a = queue.front();
        queue.pop_front();
        return a;
    }
};

// Returns a marker when the file cannot be opened, so a missing file is not mistaken for an empty
// one. The file is opened without text mode, so line ends are compared as they are on the disk.
QString Read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("<absent>");
    return QString::fromUtf8(f.readAll());
}

// True only when the file opened and the full byte count was accepted. Without text mode the \r\n
// of the dropped script reaches the disk unchanged.
bool Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class ScriptForm : public ::testing::Test {
protected:
    // The order matters: the services with the test's documents folder are in place before the
    // window is built, because the window already names its new script there. The first test reads
    // Path("script.txt") without having done anything.
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, while TearDown still runs;
        // resetting a form_ that is still null does no harm.
        ASSERT_TRUE(dir_.isValid());
        // New scripts go to the documents folder: the test's own.
        shell_.folders = {{kFolderDocuments, dir_.path()}};
        SetShellServices(&shell_);
        form_ = std::make_unique<TScriptForm>(ui_);
        // Collects what scripts pass to showmessage, so a test can compare the texts.
        form_->Engine().OnShowMessage = [this](const QString& text) { shown_ << text; };
    }
    // The window goes first, while the services it was built with are still installed; only then
    // is the global pointer to shell_ cleared, before the fixture's members are destroyed.
    void TearDown() override
    {
        form_.reset();
        SetShellServices(nullptr);
    }

    // Finds a widget by its object name. The ASSERT_ macros need a function returning void, so a
    // missing widget is reported by name with EXPECT_NE and the null pointer is handed back.
    template <class T> static T* Child(const TScriptForm& form, const char* name)
    {
        T* child = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QPlainTextEdit* Editor() const { return Child<QPlainTextEdit>(*form_, "scriptEditor"); }
    QString EditorText() const { return Editor()->toPlainText(); }
    // Splitting an empty text would give a list with one empty string. The empty list returned
    // instead lets a test check with isEmpty() that nothing has run.
    QStringList Pane() const
    {
        const QString text = Child<QPlainTextEdit>(*form_, "scriptMessages")->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    // Static and given the form, so that the settings test can read a second window; the versions
    // without argument read form_.
    static QString State(const TScriptForm& form) { return Child<QLabel>(form, "scriptState")->text(); }
    static QString FileName(const TScriptForm& form) { return Child<QLabel>(form, "scriptFileName")->text(); }
    QString State() const { return State(*form_); }
    QString FileName() const { return FileName(*form_); }
    // Commands come from two lists: the file manager's, reached through Files(), and the window's
    // own, such as those for macros, through Actions(). An identifier is looked up in one list
    // only.
    QAction* FileAction(const char* id) const { return form_->Files().FindByInternalId(QString::fromLatin1(id)); }
    QAction* WindowAction(const char* id) const { return form_->Actions().FindByInternalId(QString::fromLatin1(id)); }
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // The recent scripts the "Scripts" menu shows, as the user reads them.
    static QStringList RecentEntries(const TScriptForm& form)
    {
        QStringList shown;
        for (QAction* menu : form.menuBar()->actions()) {
            if (menu->text() != QStringLiteral("&Scripts")) continue;
            // Recent scripts are recognised by the digit their text starts with, as in "1
            // /tmp/a.txt", which leaves out commands such as "Nouveau...". The emptiness check
            // comes before front(), which must not be called on an empty string.
            for (QAction* a : menu->menu()->actions())
                if (a->isVisible() && !a->text().isEmpty() && a->text().front().isDigit()) shown << a->text();
        }
        return shown;
    }

    // Types at the end of the script as the user does, Return for each line end.
    void Type(const QString& text)
    {
        // The cursor is put at the end first, since earlier steps may have left it elsewhere and
        // the expected texts suppose appended lines.
        Editor()->moveCursor(QTextCursor::End);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Return is pressed between lines, not after the last. "\n// encore" splits into an
            // empty string and "// encore": the first pass types nothing, the second presses
            // Return and types the comment.
            if (i > 0) QTest::keyClick(Editor(), Qt::Key_Return);
            QTest::keyClicks(Editor(), lines[i]);
        }
    }

    // Members are destroyed in reverse order, so the window, declared after the folder, the
    // services and the dialog answers, never outlives them even without TearDown.
    QTemporaryDir dir_;
    TRecordingShellServices shell_;
    ScriptedFileUi ui_;
    std::unique_ptr<TScriptForm> form_;
    QStringList shown_;
};

// The same window runs the cases one after the other. As the pane is compared whole, each run has
// to replace the messages of the one before. A failed compilation shows no success line, whereas a
// failed run keeps it and adds the error below.
TEST_F(ScriptForm, MessagesOfTheCompilationThenOfTheRun)
{
    EXPECT_EQ(State(), "Nouveau");
    EXPECT_EQ(FileName(), Path("script.txt"));
    EXPECT_EQ(EditorText(), NewScriptTemplate().join('\n'));

    struct Case {
        const char* name;
        const char* source; // none: the new script as it comes
        QStringList pane;
        QStringList shown;
    };
    const Case cases[] = {
        {"the new script", nullptr, kSucceeded, {}},
        {"showmessage", "begin\n  showmessage('l''été');\nend.", kSucceeded, {"l'été"}},
        {"compilation error",
         "begin\n  x := ;\nend.",
         {"[Erreur] (2:8): expression attendue au lieu de « ; »", "### Compilation Failed",
          "### Compilation non prête"},
         {}},
        {"run-time error",
         "var i: integer;\nbegin\n  i := 0;\n  i := 10 div i;\nend.",
         {"*** Compilation succeeded ***", "### Erreur pendant l'exécution: division par zéro (ligne 4, colonne 11)"},
         {}},
    };
    auto* button = Child<QToolButton>(*form_, "scriptExecute");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The callback only appends, so the texts of the previous case must be dropped before the
        // click.
        shown_.clear();
        if (c.source) Editor()->setPlainText(QString::fromUtf8(c.source));
        button->click();
        EXPECT_EQ(Pane(), c.pane);
        EXPECT_EQ(shown_, c.shown);
        // The command has to come back after a failure too, or the next case could not run.
        EXPECT_TRUE(WindowAction("naExecuteMacro")->isEnabled());
    }
}

// The steps form one sequence: each starts from the state, the file and the text left by the
// previous one, so they cannot be reordered or run alone.
TEST_F(ScriptForm, StatusFollowsNewModifiedSavedOpened)
{
    const QString saved = Path("a.txt");
    struct Step {
        const char* name;
        std::function<void()> act;
        QString state, fileName;
    };
    const Step steps[] = {
        {"edited", [&] { Type("// une note"); }, "Modifié", Path("script.txt")},
        {"saved as",
         [&] {
             // The answer is queued just before the trigger because only the first save asks for a
             // name. The later save finds one already and writes to the same file.
             ui_.saveAnswers.push_back(saved);
             FileAction("naSaveFile")->trigger();
         },
         "Enregistré", saved},
        {"edited again", [&] { Type("\n// encore"); }, "Modifié", saved},
        {"saved", [&] { FileAction("naSaveFile")->trigger(); }, "Enregistré", saved},
        {"edited, then a new script",
         [&] {
             Type("\n// perdu");
             // No lets the modified script go: "// perdu" must be neither in the saved file nor in
             // the editor after reopening.
             ui_.answers.push_back(TAnswer::No);
             FileAction("naNewFile")->trigger();
         },
         "Nouveau", Path("script.txt")},
        {"opened",
         [&] {
             ui_.openAnswers.push_back(saved);
             FileAction("waOpenFile")->trigger();
         },
         "Ouvert", saved},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(State(), s.state);
        EXPECT_EQ(FileName(), s.fileName);
    }
    // Typing starts right after the last line of the template, so the note is joined to it without
    // a line break in between. "// encore" has its own line because its text began with one.
    const QString written = NewScriptTemplate().join('\n') + "// une note\n// encore";
    EXPECT_EQ(Read(saved), written);
    EXPECT_EQ(EditorText(), written) << "the opened script is the one saved, without the lost line";
    // One question for the whole sequence: the new script replaced a modified one, while the final
    // opening replaced an untouched new script and asked nothing.
    EXPECT_EQ(ui_.questions, QStringList{kSaveQuestion});

    // The size is asserted first, so that indexing the list below is valid. A second request would
    // mean the plain save had asked for a name again.
    ASSERT_EQ(ui_.saveRequests.size(), 1);
    EXPECT_EQ(ui_.saveRequests[0].title, "Enregistrer le script");
    EXPECT_EQ(ui_.saveRequests[0].filters, kScriptFilters);
    EXPECT_EQ(ui_.saveRequests[0].defaultSuffix, "txt");
    ASSERT_EQ(ui_.openRequests.size(), 1);
    EXPECT_EQ(ui_.openRequests[0].title, "Ouvrir un script");
    EXPECT_EQ(ui_.openRequests[0].filters, kScriptFilters);
    // The script was saved under this path and later opened from it, yet it is listed once.
    EXPECT_EQ(RecentEntries(*form_), QStringList{"1 " + TFichierMan::ShortenPath(saved, 50)});
}

// Three kinds of action, an integer, a text and a check, are tied to the window's engine. Their
// changes are recorded as script lines, and the same names let the script set them again.
TEST_F(ScriptForm, RecordedMacroReplaysTheSettings)
{
    TBzActionList list;
    auto* volume = new TIntegerAction(&list);
    volume->SetScriptName("Volume");
    list.AddAction(volume);
    auto* title = new TWidestringAction(&list);
    title->SetScriptName("Titre");
    list.AddAction(title);
    auto* fs = new TCheckAction(&list);
    fs->SetScriptName("fs");
    list.AddAction(fs);
    // Links the list to the engine that both records the macro and runs it. It is done before
    // recording starts, so that changes made afterwards reach the script.
    list.SetScriptEngine(&form_->Engine());

    WindowAction("naStartMacro")->trigger();
    EXPECT_TRUE(form_->Recording());
    // The editor is locked while recording writes into it, and stopping unlocks it.
    EXPECT_TRUE(Editor()->isReadOnly());
    EXPECT_TRUE(WindowAction("naStopMacro")->isEnabled());
    EXPECT_EQ(State(), "Modifié");
    volume->SetValue(1);
    // Starting again starts over.
    WindowAction("naStartMacro")->trigger();
    // Only the dated comment, the empty line and "begin" are left: the Volume(1) of the first
    // attempt is gone. "end." is not there yet, as it is written when recording stops.
    EXPECT_EQ(EditorText().split('\n').size(), 3);

    volume->SetValue(3000);
    // The line may appear a little after the value changes, so the test lets events run for up to
    // five seconds instead of reading the text at once.
    EXPECT_TRUE(WaitFor([&] { return EditorText().endsWith("\n    Volume(3000);"); }, 5000))
        << "lines show as they are recorded";
    title->SetValue("l'été");
    fs->trigger();
    WindowAction("naStopMacro")->trigger();
    EXPECT_FALSE(form_->Recording());
    EXPECT_FALSE(Editor()->isReadOnly());
    EXPECT_FALSE(WindowAction("naStopMacro")->isEnabled());

    const QStringList lines = EditorText().split('\n');
    // Three opening lines, three recorded commands and "end." make seven. The assertion stops the
    // test before lines[0] is read from a text of another shape.
    ASSERT_EQ(lines.size(), 7) << EditorText().toStdString();
    EXPECT_TRUE(lines[0].startsWith("//Macro enregistrée le ")) << lines[0].toStdString();
    // Only the start of the first line is compared, because a date follows it. In the rest, the
    // quote in l'été is doubled inside the script's string, and the check is recorded as a call to
    // setfs.
    EXPECT_EQ(lines.mid(1),
              (QStringList{"", "begin", "    Volume(3000);", "    Titre('l''été');", "    setfs(True);", "end."}));

    // Back to other values, then the macro.
    volume->StoreValue(0);
    title->StoreValue("autre");
    fs->StoreChecked(false);
    WindowAction("naExecuteMacro")->trigger();
    EXPECT_EQ(Pane(), kSucceeded) << EditorText().toStdString();
    EXPECT_EQ(volume->Value(), 3000);
    EXPECT_EQ(title->Value(), "l'été");
    EXPECT_TRUE(fs->Checked());
    EXPECT_EQ(EditorText().split('\n'), lines) << "replaying records nothing";
}

// The trigger returns only when the script has ended, so whatever happens during the run has to
// come from the timer or from the other thread.
TEST_F(ScriptForm, StopEndsAnEndlessScript)
{
    Editor()->setPlainText("begin\n  while True do ;\nend.");
    QAction* execute = WindowAction("naExecuteMacro");
    // Both start with the value that fails the test. If the timer never fires during the run,
    // running stays false and executeEnabled stays true.
    bool running = false, executeEnabled = true;
    // Pressed while the script runs: the window's events go on meanwhile.
    QTimer::singleShot(200, form_.get(), [&] {
        running = form_->Running();
        executeEnabled = execute->isEnabled();
        form_->Stop();
    });
    // Should the window's events not be processed, the test still ends (and fails on `running`).
    std::promise<void> ended;
    // The future is moved into the thread, which wakes as soon as the promise is kept, or calls
    // Stop after 20 seconds. In that second case the test ends, but the flags above still show
    // that the timer was not served.
    std::thread watchdog([&, ending = ended.get_future()] {
        if (ending.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) form_->Stop();
    });
    execute->trigger();
    // Set before join, otherwise the thread would sleep out its 20 seconds and then call Stop on a
    // script already finished.
    ended.set_value();
    watchdog.join();
    EXPECT_TRUE(running);
    EXPECT_FALSE(executeEnabled);
    EXPECT_FALSE(form_->Running());
    EXPECT_TRUE(execute->isEnabled());
    // One line for the compilation and one for the interruption; the size is asserted so that both
    // can be indexed. The second is compared by its start, as more text may follow.
    ASSERT_EQ(Pane().size(), 2);
    EXPECT_EQ(Pane()[0], "*** Compilation succeeded ***");
    EXPECT_TRUE(Pane()[1].startsWith("### Erreur pendant l'exécution: exécution interrompue"))
        << Pane()[1].toStdString();

    // The next run is not stopped by the last Stop.
    Editor()->setPlainText(NewScriptTemplate().join('\n'));
    execute->trigger();
    EXPECT_EQ(Pane(), kSucceeded);
}

// Two windows of the same program are needed: F5 pressed in the other one must do nothing, and the
// same key in the script window must run the script.
TEST_F(ScriptForm, KeysWorkInThisWindowOnly)
{
    const std::pair<const char*, QKeySequence> keys[] = {
        {"naExecuteMacro", QKeySequence(Qt::Key_F5)},
        {"naStartMacro", QKeySequence(Qt::Key_F3)},
        {"naStopMacro", QKeySequence(Qt::Key_F4)},
    };
    for (const auto& [id, key] : keys) {
        SCOPED_TRACE(id);
        EXPECT_EQ(WindowAction(id)->shortcut(), key);
        // With this context Qt honours the shortcut only while the keyboard focus is in the widget
        // holding the action or in one of its children. A wider context would let F5 act from
        // another window of the program.
        EXPECT_EQ(WindowAction(id)->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    }
    for (const char* id : {"naNewFile", "waOpenFile", "naSaveFile", "waSaveFileAs", "naParentFolder"})
        EXPECT_EQ(FileAction(id)->shortcutContext(), Qt::WidgetWithChildrenShortcut) << id;

    QLineEdit other;
    other.show();
    other.activateWindow();
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    other.activateWindow();
    // Activation is granted by the window system and may take time. Without this wait the key
    // could be sent while the script window is still the active one, and the check would prove
    // little.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(&other, Qt::Key_F5);
    EXPECT_TRUE(Pane().isEmpty()) << "F5 in another window runs nothing";

    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    Editor()->setFocus();
    // The editor must really hold the focus, since the shortcuts depend on it.
    ASSERT_TRUE(WaitFor([&] { return Editor()->hasFocus(); }, 5000));
    QTest::keyClick(Editor(), Qt::Key_F5);
    EXPECT_EQ(Pane(), kSucceeded);

    // Ctrl+V: text in the editor, a file anywhere else in the window.
    QAction* paste = FileAction("naPasteFile");
    // While the editor has the focus the paste command gives up its shortcut, so Ctrl+V goes to
    // the editor's own paste. The shortcut returns once another widget, here the message pane,
    // takes the focus.
    EXPECT_TRUE(paste->shortcut().isEmpty());
    QApplication::clipboard()->setText("// collé");
    Editor()->moveCursor(QTextCursor::End);
    QTest::keyClick(Editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(EditorText().endsWith("// collé")) << EditorText().toStdString();
    // The text was pasted without the file manager being asked for files.
    EXPECT_EQ(ui_.clipboardAsked, 0);
    auto* pane = Child<QPlainTextEdit>(*form_, "scriptMessages");
    pane->setFocus();
    // The shortcut changes with the focus, so it is read only after the pane has received it.
    ASSERT_TRUE(WaitFor([&] { return pane->hasFocus(); }, 5000));
    EXPECT_EQ(paste->shortcut(), QKeySequence("Ctrl+V"));
    QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ui_.clipboardAsked, 1);
}

TEST_F(ScriptForm, DroppedFileOpensWhenItIsText)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString state, editor;
        bool error;
    };
    // The \r\n of the first file must read as \n in the editor. The second is given its length,
    // 12, because a plain literal would end at its first zero byte: 4 letters, 4 zeros, 4
    // characters. It is refused, and a new script takes the place of the edited one.
    const Case cases[] = {
        {"dropped script", "begin\r\n  showmessage('déposé');\r\nend.", "Ouvert",
         "begin\n  showmessage('déposé');\nend.", false},
        {"binary file", QByteArray("RIFF\0\0\0\0AVI ", 12), "Nouveau", NewScriptTemplate().join('\n'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_.errors.clear();
        // Setting the text makes the script a modified one, which is why the drop raises the save
        // question answered just below.
        Editor()->setPlainText("// avant");
        ui_.answers.push_back(TAnswer::No); // the edited script is not saved
        const QString path = Path(c.name) + ".txt";
        ASSERT_TRUE(Write(path, c.bytes));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        // A QPlainTextEdit receives drags on its viewport, so the events are sent there and not to
        // the editor itself. The enter event comes first, as in a real drag.
        QWidget* target = Editor()->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        EXPECT_TRUE(drop.isAccepted());
        // The file may be opened after the drop event has returned, so state and text are awaited
        // together.
        EXPECT_TRUE(WaitFor([&] { return State() == c.state && EditorText() == c.editor; }, 5000))
            << State().toStdString() << " | " << EditorText().toStdString();
        EXPECT_EQ(ui_.errors, c.error ? QStringList{"Impossible d'ouvrir le script :\r\n" + path} : QStringList());
        // An answer left over would mean the question was never asked, and it would also be used
        // wrongly by the next case.
        EXPECT_TRUE(ui_.answers.empty());
    }
}

// The commands as the user finds them: the bar's buttons from left to right, the two menus.
TEST_F(ScriptForm, BarAndMenusListTheCommands)
{
    form_->show();
    // Button positions are meaningful only once the window has been shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    auto* bar = Child<QWidget>(*form_, "scriptBar");
    const auto buttons = [bar] {
        QList<QToolButton*> shown = bar->findChildren<QToolButton*>();
        // findChildren follows the order of the object tree, which need not be the order on
        // screen, so the buttons are sorted by their x.
        std::sort(shown.begin(), shown.end(), [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
        QStringList names;
        for (QToolButton* b : shown) names << b->accessibleName();
        return names;
    };
    const QStringList expected{"Nouveau...",     "Ouvrir...",       "Coller", "Enregistrer",
                               "Dossier parent", "Afficher l'Aide", "Fermer"};
    EXPECT_TRUE(WaitFor([&] { return buttons() == expected; }, 5000)) << buttons().join(" | ").toStdString();
    QToolButton* close = nullptr;
    for (QToolButton* b : bar->findChildren<QToolButton*>())
        if (b->accessibleName() == "Fermer") close = b;
    ASSERT_NE(close, nullptr);
    // QRect::right() is the last pixel inside, x + width - 1. The bar's own last pixel is width -
    // 1, and 4 pixels stay free: in a bar 400 wide the button must end at 395.
    EXPECT_EQ(close->geometry().right(), bar->width() - 1 - 4) << "help and close at the right end";

    // Lists what is visible only and writes separators as "-". No script has been opened or saved
    // here, so no numbered entry is expected, and the two separators follow each other.
    const auto entries = [this](const QString& title) {
        QStringList texts;
        for (QAction* menu : form_->menuBar()->actions())
            if (menu->text() == title)
                for (QAction* a : menu->menu()->actions())
                    if (a->isVisible()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    };
    EXPECT_EQ(entries("&Scripts"),
              (QStringList{"Nouveau...", "Ouvrir...", "Coller", "Enregistrer", "Enregistrer sous...", "Dossier parent",
                           "-", "-", "Afficher l'Aide", "Fermer"}));
    EXPECT_EQ(entries("&Macros"), (QStringList{"Démarrer", "Arrêter", "Exécuter"}));
}

// Both ways of closing must hide the window and call OnClosed exactly once. The form object stays
// alive, so the second pass can show it again.
TEST_F(ScriptForm, ClosingOnlyHides)
{
    int closed = 0;
    form_->OnClosed = [&] { ++closed; };
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"window closed", [&] { form_->close(); }},
        {"close button of the bar",
         [&] {
             // The button is found by its tooltip. If none matched, nothing would be clicked and
             // the visibility check would fail.
             for (QToolButton* b : Child<QWidget>(*form_, "scriptBar")->findChildren<QToolButton*>())
                 if (b->toolTip() == "Fermer la page des scripts") b->click();
         }},
    };
    int expected = 0;
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        close();
        EXPECT_FALSE(form_->isVisible());
        // expected grows with each pass, so the count must be 1 and then 2; a double notification
        // is caught as well as a missing one.
        EXPECT_EQ(closed, ++expected);
    }
    EXPECT_EQ(State(), "Nouveau") << "the script is still there";
}

TEST_F(ScriptForm, RecentScriptsKeptInTheSettings)
{
    QStringList files;
    for (int i = 1; i <= 6; ++i) {
        files << Path(qPrintable(QStringLiteral("s%1.txt").arg(i)));
        ASSERT_TRUE(Write(files.last(), QStringLiteral("// %1").arg(i).toUtf8()));
        ui_.openAnswers.push_back(files.last());
        FileAction("waOpenFile")->trigger();
    }
    QStringList expected;
    // The newest comes first: with files s1 to s6 opened in order, entry 1 is files[5], s6.txt,
    // and entry 5 is files[1], s2.txt. s1.txt is not shown.
    for (int i = 0; i < 5; ++i)
        expected << QStringLiteral("%1 ").arg(i + 1) + TFichierMan::ShortenPath(files[5 - i], 50);
    EXPECT_EQ(RecentEntries(*form_), expected) << "the menu shows five of them";

    const TPreferencesPlaces places{dir_.filePath("program"), dir_.filePath("config")};
    // Both folders are made inside the test's temporary one before the preferences use them.
    ASSERT_TRUE(QDir().mkpath(places.programFolder) && QDir().mkpath(places.configFolder));
    {
        // The inner scope ends this object before another is built on the same places, so the
        // second window reads its settings through a fresh one.
        TBrezacPreferences prefs("Kalvio", "test", places);
        prefs.SetMode(spPortable);
        form_->SavePrefs(prefs);
    }
    TBrezacPreferences prefs("Kalvio", "test", places);
    prefs.SetMode(spPortable);
    // This set of answers is left empty: loading the settings must reopen the last script without
    // any dialog or question, or the test fails.
    ScriptedFileUi ui;
    TScriptForm again(ui);
    again.LoadPrefs(prefs);
    EXPECT_EQ(State(again), "Ouvert");
    EXPECT_EQ(FileName(again), files.last());
    EXPECT_EQ(again.findChild<QPlainTextEdit*>("scriptEditor")->toPlainText(), "// 6");
    EXPECT_EQ(RecentEntries(again), expected);
    // The stored list is longer than the menu: s1.txt, absent from the five entries shown, is
    // still the sixth here.
    EXPECT_EQ(again.Files().RecentFiles().mid(0, 6),
              (QStringList{files[5], files[4], files[3], files[2], files[1], files[0]}));
}

// The format each piece of a script is shown with.
TEST(ScriptHighlighter, ColoursThePiecesOfAScript)
{
    using K = TScriptHighlighter::TKind;
    struct Case {
        const char* source;
        int line;
        const char* piece;
        K kind;
    };
    // Some cases are there for their limits. In 1..3 the dots are a symbol, not part of a number.
    // Character codes such as #13 belong to the text beside them. A comment goes on to the next
    // line, and (*) opens one without closing it, since its star cannot serve twice.
    const Case cases[] = {
        {"begin // fin", 0, "begin", K::Reserved},
        {"begin // fin", 0, "// fin", K::Comment},
        {"X := $FF + 12.5e3;", 0, "$FF", K::Number},
        {"X := $FF + 12.5e3;", 0, "12.5e3", K::Number},
        {"X := $FF + 12.5e3;", 0, ":=", K::Symbol},
        {"X := $FF + 12.5e3;", 0, "X", K::Plain},
        {"s := 'l''été'#13#$0A;", 0, "'l''été'#13#$0A", K::Text},
        {"a[1..3]", 0, "..", K::Symbol},
        {"a[1..3]", 0, "3", K::Number},
        {"WHILE not b DO", 0, "WHILE", K::Reserved},
        {"WHILE not b DO", 0, "not", K::Reserved},
        {"{ sur\ndeux } End.", 0, "{ sur", K::Comment},
        {"{ sur\ndeux } End.", 1, "deux }", K::Comment},
        {"{ sur\ndeux } End.", 1, "End", K::Reserved},
        {"(* a\n*) 'x' (*)", 1, "'x'", K::Text},
        {"(* a\n*) 'x' (*)", 1, "(*)", K::Comment},
        {"{$I+} begin", 0, "{$I+}", K::Comment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " / " + c.piece);
        QTextDocument doc;
        TScriptHighlighter highlighter(&doc);
        doc.setPlainText(QString::fromUtf8(c.source));
        // A highlighter attached to a document does its first pass later, from the event loop.
        // Calling it directly makes the formats available at once.
        highlighter.rehighlight();
        const QTextBlock block = doc.findBlockByNumber(c.line);
        const QString piece = QString::fromUtf8(c.piece);
        // The first occurrence is taken, so a case must name a piece that does not appear earlier
        // in its line. In "a[1..3]" the piece "3" is found at 5.
        const int at = int(block.text().indexOf(piece));
        ASSERT_GE(at, 0);
        const QTextCharFormat want = TScriptHighlighter::Format(c.kind);
        // Every character of the piece is checked, so a format that covers only part of it is
        // caught.
        for (int i = at; i < at + piece.size(); ++i) {
            // A character outside all ranges keeps this default format, which is what the plain
            // pieces are compared with.
            QTextCharFormat got;
            for (const QTextLayout::FormatRange& r : block.layout()->formats())
                if (i >= r.start && i < r.start + r.length) got = r.format;
            EXPECT_EQ(got.foreground().color().name(), want.foreground().color().name()) << "at " << i;
            EXPECT_EQ(got.fontWeight(), want.fontWeight()) << "at " << i;
            EXPECT_EQ(got.fontItalic(), want.fontItalic()) << "at " << i;
        }
    }
}

// The file manager's dialogs and questions through the window's dialog service.
TEST(DialogFichierManUi, AsksThroughTheDialogService)
{
    // A label that already shows its patterns is used as it stands, and one without them, like
    // "Scripts" below, gets them added in parentheses. The filters are joined with ;;, the
    // separator of Qt's file dialogs.
    EXPECT_EQ(TDialogFichierManUi::DialogFilter(kScriptFilters), "Fichiers textes (*.txt);;Tous Fichiers  (*.*)");
    EXPECT_EQ(TDialogFichierManUi::DialogFilter({{"Scripts", {"*.txt", "*.pas"}}}), "Scripts (*.txt *.pas)");

    ScriptedDialogs dialogs;
    TDialogFichierManUi ui(dialogs, nullptr);
    TFileDialogRequest request;
    request.title = "Enregistrer le script";
    request.folder = "/tmp/scripts";
    request.fileName = "/tmp/scripts/a_001.txt";
    request.filters = kScriptFilters;
    request.defaultSuffix = "txt";
    struct Case {
        const char* chosen;
        std::optional<QString> answer;
    };
    // The default suffix is added only to a name without one: b becomes b.txt, while b.pas is
    // kept. An empty path from the dialog stands for a cancelled one and gives nullopt.
    const Case cases[] = {
        {"/tmp/scripts/b", "/tmp/scripts/b.txt"},
        {"/tmp/scripts/b.pas", "/tmp/scripts/b.pas"},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        dialogs.saveFile = c.chosen;
        EXPECT_EQ(ui.AskSaveFile(request), c.answer);
    }
    EXPECT_EQ(dialogs.folders.last(), "/tmp/scripts/a_001.txt") << "the dialog starts on the proposed name";
    EXPECT_EQ(dialogs.filters.last(), "Fichiers textes (*.txt);;Tous Fichiers  (*.*)");

    dialogs.answer = TAnswer::Yes;
    EXPECT_EQ(ui.Confirm("Voulez-vous écraser le fichier existant:\r\n/tmp/a.txt ?", {TAnswer::Yes, TAnswer::No}),
              TAnswer::Yes);
    // The file manager's \r\n reaches the dialog service as a plain \n.
    EXPECT_EQ(dialogs.asked, QStringList{"Voulez-vous écraser le fichier existant:\n/tmp/a.txt ?"});
}

} // namespace

// A style icon made when first used draws as the style's own, at every size and in every mode.
// It says it is not null before it is made: the style has an icon for each use the script window
// falls back on.
TEST(LazyStyleIcon, DrawsAsTheStylesOwnIcon)
{
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_MediaPlay, QStyle::SP_MediaStop, QStyle::SP_DialogHelpButton, QStyle::SP_DialogCloseButton,
          QStyle::SP_FileIcon, QStyle::SP_DialogOpenButton, QStyle::SP_DialogSaveButton, QStyle::SP_DirOpenIcon}) {
        const QIcon own = QApplication::style()->standardIcon(which);
        // Checked first, because two empty icons would compare equal further down and prove
        // nothing.
        ASSERT_FALSE(own.isNull()) << which;
        const QIcon lazy = LazyStyleIcon(which);
        ASSERT_FALSE(lazy.isNull()) << which;
        EXPECT_EQ(lazy.availableSizes(), own.availableSizes()) << which;
        for (const int side : {16, 22, 32})
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                // The size is compared apart from the pixels, so a failure tells whether the icon
                // was drawn at another size or with another content.
                EXPECT_EQ(lazy.actualSize(QSize(side, side), mode), own.actualSize(QSize(side, side), mode)) << which;
                // QPixmap has no comparison of contents, so both are turned into images, whose ==
                // compares the pixels.
                EXPECT_TRUE(lazy.pixmap(side, mode).toImage() == own.pixmap(side, mode).toImage())
                    << which << " at " << side << " in mode " << mode;
            }
    }
}
