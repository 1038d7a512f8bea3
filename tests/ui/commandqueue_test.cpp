// Commands asked while another runs: they wait, counted in the status bar, each with the files
// it was asked for, and run in order; "Interrompre tout" forgets them.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "commands/commandsession.h"
#include "dvclip.h"
#include "files/filelist.h"
#include "files/settings.h"
#include "framework/abstractaction.h"
#include "ui/commandqueue.h"
#include "windowtesting.h"

using namespace kalvio;
using namespace kalvio::fixtures;
using namespace kalvio::windowtesting;

namespace {

// Drives a real window over one long clip and two short ones, to see what becomes of commands
// asked while the engine is busy. Pick and Ask play the user's click and command, the engine's
// start signal fills `started`, and the tests compare that list with the status bar label and the
// files left in `dir`.
class CommandQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Settings().ResetToDefaults();
        ClipSpec longClip;
        longClip.frames = 1500;
        ASSERT_TRUE(WriteDVClip(dir.filePath("long.avi"), longClip));
        ASSERT_TRUE(WriteDVClip(dir.filePath("a.avi"), ClipSpec{}));
        ASSERT_TRUE(WriteDVClip(dir.filePath("b.avi"), ClipSpec{}));
        window = OpenWindow(dir, {dir.filePath("long.avi"), dir.filePath("a.avi"), dir.filePath("b.avi")}, dialogs);
        ASSERT_TRUE(window);
        // Pick looks files up by path, so all three must be listed before a test asks anything.
        ASSERT_TRUE(WaitFor([&] { return List().Count() == 3 && !List().Busy(); }));
        waiting = window->findChild<QLabel*>("CommandQueue");
        ASSERT_NE(waiting, nullptr);
        connection = window->Session().Engine().OnStartFichier.Connect(
            [this](TEntry* entry, const QStringList&, int) { started << entry->FileName(); });
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT in SetUp has failed, and the window may then be null.
        if (window) {
            window->Session().Engine().AbortAll();
            window->Session().WaitForEnd();
            window->close();
        }
        Settings().ResetToDefaults();
    }
    TCustomFichierListBox2& List() { return window->Session().List(); }
    // Only that file selected and current, as a click on it leaves the list.
    void Pick(const QString& name)
    {
        const int index = List().IndexOfPath(dir.filePath(name));
        List().Activate(index);
        // Leaves exactly one row selected, whatever the previous Ask had selected.
        for (int i = 0; i < List().Count(); ++i) List().SetSelected(i, i == index);
    }
    void Ask(const char* action, const QString& file)
    {
        Pick(file);
        TCustomAbstractAction* a = window->Action(action);
        // A failed ASSERT returns from Ask only, not from the test that called it.
        ASSERT_TRUE(a && a->isEnabled()) << action;
        a->trigger();
    }

    // Members are destroyed in reverse order: the connection goes before `started`, which its
    // lambda fills, and the window before the dialogs and folder it was opened with.
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TUIForm> window;
    QLabel* waiting = nullptr;
    QStringList started;
    TConnection connection;
};

} // namespace

TEST(CommandQueueText, CountsTheWaitingCommands)
{
    EXPECT_EQ(WaitingText(0), "");
    EXPECT_EQ(WaitingText(1), "1 commande en attente");
    EXPECT_EQ(WaitingText(3), "3 commandes en attente");
}

TEST_F(CommandQueue, EachWaitsWithItsFilesAndRunsInTurn)
{
    Ask("ccCreerSrt", "long.avi");
    ASSERT_TRUE(window->Session().Engine().Running());
    Ask("ccCreerSrt", "a.avi");
    // The running command is not counted: two asked, one waiting.
    EXPECT_EQ(waiting->text(), "1 commande en attente");
    Ask("ccCreerSrt", "b.avi");
    EXPECT_EQ(waiting->text(), "2 commandes en attente");

    // Both conditions are needed: the third start comes while its command still runs, and the
    // engine may be idle between two commands.
    ASSERT_TRUE(WaitFor([&] { return started.size() == 3 && !window->Session().Engine().Running(); }));
    // By now the selection is b.avi, so a queue that read it only when starting would not give
    // a.avi second.
    EXPECT_EQ(started, (QStringList{"long.avi", "a.avi", "b.avi"})) << "each command its own file, in the order asked";
    EXPECT_EQ(waiting->text(), "");
    for (const char* srt : {"long.srt", "a.srt", "b.srt"}) EXPECT_TRUE(QFile::exists(dir.filePath(srt))) << srt;
}

TEST_F(CommandQueue, InterruptingAllForgetsTheWaitingOnes)
{
    // The first command is not ccCreerSrt, so an .srt file for a or b can come only from a waiting
    // one.
    Ask("ccConvertirDV1", "long.avi");
    ASSERT_TRUE(window->Session().Engine().Running());
    Ask("ccCreerSrt", "a.avi");
    Ask("ccCreerSrt", "b.avi");
    EXPECT_EQ(waiting->text(), "2 commandes en attente");

    window->Action("naInterrompreTous")->trigger();
    // Checked before any event is processed: the trigger itself must empty the queue.
    EXPECT_EQ(waiting->text(), "");
    ASSERT_TRUE(WaitFor([&] { return !window->Session().Engine().Running(); }));
    QCoreApplication::processEvents(); // what the end of the command posted
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->Session().Engine().Running()) << "no waiting command started";
    // Catches a command that started and already ended, which Running() alone would miss.
    EXPECT_FALSE(QFile::exists(dir.filePath("a.srt")));
    EXPECT_FALSE(QFile::exists(dir.filePath("b.srt")));
}
