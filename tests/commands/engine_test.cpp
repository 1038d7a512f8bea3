// The command engine: which files and passes run, the confirmations and their remembered
// answer, aborts, error kinds and list updates, with every event, question and list change on
// the main thread while the command runs on its worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "commands/commandengine.h"
#include "enginefakes.h"
#include "files/fileentry.h"

using namespace kalvio;
using namespace kalvio::testing;

namespace {

// The files and passes a command ran, as "b.avi 2", in order (written on the worker).
class TRuns {
public:
    // Called from the handlers on the worker while the test's thread may read, hence the lock. A
    // command without files passes a null entry, recorded as "(aucun)".
    void Add(TEntry* entry, int pass)
    {
        std::lock_guard lock(mutex_);
        runs_ << QStringLiteral("%1 %2").arg(entry ? entry->FileName() : QStringLiteral("(aucun)")).arg(pass);
    }
    // The copy is made under the lock, so the caller can compare it while the worker goes on
    // adding.
    QStringList Get() const
    {
        std::lock_guard lock(mutex_);
        return runs_;
    }

private:
    // Mutable so that the const Get can lock it.
    mutable std::mutex mutex_;
    QStringList runs_;
};

// The paths under /videos are made up, so this suits tests whose handlers touch no file; those
// that need files on disk add their own paths. The first entry becomes the active one, which
// fnSingle commands look at.
void ListSelected(TEngineBench& bench, const QStringList& names)
{
    for (const QString& n : names) bench.list.Add("/videos/" + n, true);
    bench.list.itemIndex = 0;
}

// To be called once the command has ended, when the counters and the questions are complete. Each
// question is checked by itself so that a failure prints the text of the one asked on the wrong
// thread.
void ExpectMainThreadOnly(const TEngineBench& bench)
{
    EXPECT_EQ(bench.offMainEvents, 0) << "events off the main thread";
    EXPECT_EQ(bench.list.offMainCalls, 0) << "list calls off the main thread";
    for (const auto& q : bench.user.questions) EXPECT_TRUE(q.onMain) << q.text.toStdString();
}

// Turns a list of runs into the events expected for it: with "done ", the run "a.avi 1" becomes
// "done a.avi 1".
QStringList Prefixed(const QString& prefix, const QStringList& items)
{
    QStringList out;
    for (const QString& i : items) out << prefix + i;
    return out;
}

// Compared exactly, order and "&" marks included. The two "Tous" buttons come last and are offered
// when the command has two files or more.
const QStringList kFiveButtons = {"&Oui", "&Non", "Annuler", "N&on à Tous", "Oui à &Tous"};
const QStringList kThreeButtons = {"&Oui", "&Non", "Annuler"};
const QString kAllNote =
    "\r\nSi vous répondez \"Oui à Tous\" ou \"Non à Tous\", alors plus aucune confirmation ne sera demandée.";

// ---- confirmations ---------------------------------------------------------------------------

struct ConfirmCase {
    const char* name;
    QStringList files;
    // The files for which the verification handler answers false. The test reads the first of them
    // to build the expected question, so a case needs at least one.
    QStringList needConfirmation;
    // Given to the questions in this order. All must be used up by the end, so a case lists as
    // many answers as questions.
    std::vector<TAnswer> answers;
    QStringList expectedRuns;
    int questions;
};
// GoogleTest finds this by its name and signature and prints the case name instead of the bytes of
// the struct.
void PrintTo(const ConfirmCase& c, std::ostream* os) { *os << c.name; }

class Confirmation : public ::testing::TestWithParam<ConfirmCase> {};

TEST_P(Confirmation, RemembersTheAnswer)
{
    const ConfirmCase& c = GetParam();
    TEngineBench bench;
    ListSelected(bench, c.files);
    // The answers must be in place before the command starts, as the questions come up while it
    // runs.
    bench.user.answers.assign(c.answers.begin(), c.answers.end());
    TRuns runs;
    tCustomCmd cmd;
    cmd.Nombre = fnSelect;
    cmd.OnExecution = [&](TEntry* e, const QStringList&, TCommandEngine&, int pass) { runs.Add(e, pass); };
    // True lets the file run without a question; false makes the engine ask the text that
    // OnFileConFirmation returns.
    cmd.OnFileVerification = [&](TEntry* e, const QStringList&, TCommandEngine&, int) {
        return !c.needConfirmation.contains(e->FileName());
    };
    cmd.OnFileConFirmation = [](TEntry* e, const QStringList&, TCommandEngine&, int) {
        return "Traiter " + e->FileName() + " ?";
    };

    ASSERT_TRUE(bench.Run(cmd));
    EXPECT_EQ(runs.Get(), c.expectedRuns);
    // ASSERT rather than EXPECT, because front() below needs at least one question.
    ASSERT_EQ(int(bench.user.questions.size()), c.questions);
    const auto& first = bench.user.questions.front();
    EXPECT_EQ(first.caption, "Confirmation");
    // The note and the buttons depend on how many files the command has, not on how many need
    // confirming: with three files and b.avi alone to confirm, the question still has five
    // buttons.
    EXPECT_EQ(first.text, "Traiter " + c.needConfirmation.first() + " ?" + (c.files.size() >= 2 ? kAllNote : ""));
    EXPECT_EQ(first.buttons, c.files.size() >= 2 ? kFiveButtons : kThreeButtons);
    EXPECT_TRUE(bench.user.answers.empty());
    // Only the passes that ran have start and end events.
    EXPECT_EQ(bench.Events("file "), Prefixed("file ", c.expectedRuns));
    EXPECT_EQ(bench.Events("done "), Prefixed("done ", c.expectedRuns));
    // The command starts and ends once even when the answers let no file run, as after "Annuler".
    EXPECT_EQ(bench.Events("start").size(), 1);
    EXPECT_EQ(bench.Events("end").size(), 1);
    ExpectMainThreadOnly(bench);
}

// "Non" skips its own file and c.avi still runs; "Annuler" ends the command. "Oui à Tous" covers
// two files with one question where plain "Oui" takes two. The last argument makes the case name
// the test name, so names must be unique and hold letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Engine, Confirmation,
    ::testing::Values(
        ConfirmCase{
            "NonOnTheSecondOfThree", {"a.avi", "b.avi", "c.avi"}, {"b.avi"}, {TAnswer::No}, {"a.avi 1", "c.avi 1"}, 1},
        ConfirmCase{"NonATousSkipsBoth", {"a.avi", "b.avi"}, {"a.avi", "b.avi"}, {TAnswer::NoToAll}, {}, 1},
        ConfirmCase{
            "OuiATousRunsBoth", {"a.avi", "b.avi"}, {"a.avi", "b.avi"}, {TAnswer::YesToAll}, {"a.avi 1", "b.avi 1"}, 1},
        ConfirmCase{"AnnulerRunsNeither", {"a.avi", "b.avi"}, {"a.avi", "b.avi"}, {TAnswer::Cancel}, {}, 1},
        ConfirmCase{"OuiAsksAgain",
                    {"a.avi", "b.avi"},
                    {"a.avi", "b.avi"},
                    {TAnswer::Yes, TAnswer::Yes},
                    {"a.avi 1", "b.avi 1"},
                    2},
        ConfirmCase{"SingleFileHasThreeButtons", {"a.avi"}, {"a.avi"}, {TAnswer::Yes}, {"a.avi 1"}, 1}),
    [](const auto& info) { return info.param.name; });

TEST(Engine, OverwriteQuestionNamesTheDestination)
{
    QTemporaryDir dir;
    // Both destinations exist beforehand, since it is an existing destination that brings up the
    // overwrite question.
    for (const QString n : {"a.avi", "b.avi", "a_out.avi", "b_out.avi"}) ASSERT_TRUE(WriteFile(dir.filePath(n)));
    struct Row {
        int files;
        TAnswer answer;
        QStringList runs;
        QString note;
        QStringList buttons;
    };
    // Not the same wording as kAllNote: it speaks of "Tous" alone and has no full stop at the end.
    const QString tous = "\r\nSi vous répondez \"Tous\", alors plus aucune confirmation ne sera demandée";
    for (const Row& row : {Row{1, TAnswer::No, {}, "", kThreeButtons},
                           Row{2, TAnswer::YesToAll, {"a.avi 1", "b.avi 1"}, tous, kFiveButtons}}) {
        // A new bench for each row, so that the questions and events of one row are not counted in
        // the next.
        TEngineBench bench;
        bench.list.Add(dir.filePath("a.avi"), true);
        if (row.files == 2) bench.list.Add(dir.filePath("b.avi"), true);
        bench.user.answers = {row.answer};
        TRuns runs;
        Tcmd cmd;
        cmd.Nombre = fnSelect;
        cmd.OnDestination = [&](TEntry* e, const QStringList&, int) {
            return dir.filePath(e->BaseName() + "_out.avi");
        };
        cmd.OnExecution = [&](TEntry* e, const QString&, const QStringList&, TCommandEngine&, int pass) {
            runs.Add(e, pass);
        };
        ASSERT_TRUE(bench.Run(cmd));
        EXPECT_EQ(runs.Get(), row.runs);
        ASSERT_EQ(bench.user.questions.size(), 1u);
        // With two files the one question names the destination of the first; "Oui à Tous" then
        // lets b.avi overwrite its own without asking.
        EXPECT_EQ(bench.user.questions[0].text,
                  "Voulez-vous écraser le fichier existant " + dir.filePath("a_out.avi") + " ?" + row.note);
        EXPECT_EQ(bench.user.questions[0].buttons, row.buttons);
        ExpectMainThreadOnly(bench);
    }
}

// ---- passes ----------------------------------------------------------------------------------

struct PassCase {
    const char* name;
    int nbPasses;
    // The number of passes the handler sets during pass 1; 0 leaves the command as it is.
    int raiseInPass1;
    QStringList expected;
};
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class Passes : public ::testing::TestWithParam<PassCase> {};

TEST_P(Passes, AreReadAgainAfterEachPass)
{
    const PassCase& c = GetParam();
    TEngineBench bench;
    ListSelected(bench, {"a.avi", "b.avi"});
    TRuns runs;
    tCustomCmd cmd;
    cmd.Nombre = fnSelect;
    cmd.NbPasses = c.nbPasses;
    cmd.OnExecution = [&](TEntry* e, const QStringList&, TCommandEngine&, int pass) {
        runs.Add(e, pass);
        // Set from inside the handler, on the command that is running. In the case 1 raised to 3,
        // a.avi goes on to passes 2 and 3 only if the engine reads NbPasses again after the pass;
        // b.avi then starts with 3 already set.
        if (pass == 1 && c.raiseInPass1) cmd.NbPasses = c.raiseInPass1;
    };
    ASSERT_TRUE(bench.Run(cmd));
    EXPECT_EQ(runs.Get(), c.expected);
    EXPECT_EQ(bench.Events("file "), Prefixed("file ", c.expected));
    EXPECT_EQ(bench.Events("done "), Prefixed("done ", c.expected));
    ExpectMainThreadOnly(bench);
}

// Zero passes still run each file once, the same as one. The passes of a file follow one another
// before the next file begins.
INSTANTIATE_TEST_SUITE_P(
    Engine, Passes,
    ::testing::Values(
        PassCase{"Zero", 0, 0, {"a.avi 1", "b.avi 1"}}, PassCase{"One", 1, 0, {"a.avi 1", "b.avi 1"}},
        PassCase{"Three", 3, 0, {"a.avi 1", "a.avi 2", "a.avi 3", "b.avi 1", "b.avi 2", "b.avi 3"}},
        PassCase{"RaisedDuringPass1", 1, 3, {"a.avi 1", "a.avi 2", "a.avi 3", "b.avi 1", "b.avi 2", "b.avi 3"}}),
    [](const auto& info) { return info.param.name; });

// ---- aborts ----------------------------------------------------------------------------------

struct AbortCase {
    const char* name;
    // True calls AbortAll, which ends the command; false calls Abort, which gives up the current
    // file and the one after it.
    bool all;
    QStringList expected;
};
void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }

class Aborts : public ::testing::TestWithParam<AbortCase> {};

// Four files of two passes; the main thread aborts while the handler of file 2 is waiting for it.
TEST_P(Aborts, DuringTheSecondOfFourFiles)
{
    const AbortCase& c = GetParam();
    TEngineBench bench;
    ListSelected(bench, {"a.avi", "b.avi", "c.avi", "d.avi"});
    TRuns runs;
    // Atomic because the worker writes it and the main thread reads it.
    std::atomic<bool> sawAbort{false};
    int aborts = 0;
    bool abortOnMain = true;
    tCustomCmd cmd;
    cmd.Nombre = fnSelect;
    cmd.NbPasses = 2;
    // The plain counter and flag are enough as long as this runs on the main thread, which is what
    // abortOnMain records. One wrong call turns it false for good.
    cmd.OnAbort = [&](TCommandEngine&) {
        ++aborts;
        abortOnMain = abortOnMain && OnMainThread();
    };
    // Just b.avi waits. Its message is the signal for the main thread to abort, so the abort falls
    // within the second file whatever the speed of the machine. The loop gives up after 10000
    // waits of 1 ms, some ten seconds, so an abort that doesn't arrive fails the test instead of
    // hanging it.
    cmd.OnExecution = [&](TEntry* e, const QStringList&, TCommandEngine& engine, int pass) {
        runs.Add(e, pass);
        if (e->FileName() != "b.avi") return;
        engine.ReportMessage("attente");
        for (int i = 0; i < 10000 && !engine.Aborted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawAbort = engine.Aborted();
    };
    const TConnection abortLater = bench.engine.OnMessageCommand.Connect([&](const QString&) {
        // Later, from the event loop, while the worker goes on.
        QTimer::singleShot(0, [&] { c.all ? bench.engine.AbortAll() : bench.engine.Abort(); });
    });

    ASSERT_TRUE(bench.Run(cmd));
    EXPECT_TRUE(sawAbort);
    // b.avi has run pass 1 when the abort is seen, and its pass 2 must not follow although the
    // command has two.
    EXPECT_EQ(runs.Get(), c.expected);
    // The abort handler is called once for the whole command, also when AbortAll drops several
    // files.
    EXPECT_EQ(aborts, 1);
    EXPECT_TRUE(abortOnMain);
    // The interrupted file still ends.
    EXPECT_TRUE(bench.events.contains("done b.avi 1"));
    EXPECT_EQ(bench.Events("end").size(), 1);
    EXPECT_EQ(bench.events.last(), "end");
    ExpectMainThreadOnly(bench);
}

INSTANTIATE_TEST_SUITE_P(Engine, Aborts,
                         ::testing::Values(
                             // File 2 stops after its pass, file 3 is skipped, file 4 runs.
                             AbortCase{"Abort", false, {"a.avi 1", "a.avi 2", "b.avi 1", "d.avi 1", "d.avi 2"}},
                             AbortCase{"AbortAll", true, {"a.avi 1", "a.avi 2", "b.avi 1"}}),
                         [](const auto& info) { return info.param.name; });

// ---- commands without files, refusals ---------------------------------------------------------

TEST(Engine, CommandWithoutFilesRunsOnceWithNoEntry)
{
    TEngineBench bench; // an empty list
    TRuns runs;
    tCustomCmd cmd;
    // fnNone takes no file from the list, so the empty list is no reason to refuse and the handler
    // gets a null entry.
    cmd.Nombre = fnNone;
    cmd.OnExecution = [&](TEntry* e, const QStringList& params, TCommandEngine&, int pass) {
        runs.Add(e, pass);
        EXPECT_EQ(params, QStringList{"12,5"});
    };
    const QStringList params{"12,5"};
    ASSERT_TRUE(bench.Run(cmd, &params));
    EXPECT_EQ(runs.Get(), QStringList{"(aucun) 1"});
    // Without an entry there are no "file" and "done" events, just those of the command itself.
    EXPECT_EQ(bench.events, (QStringList{"start", "end"}));
    EXPECT_EQ(bench.list.log, QStringList{"enable"}); // never disabled
    ExpectMainThreadOnly(bench);
}

TEST(Engine, RunRefusesWhenThereIsNothingToDo)
{
    struct Row {
        const char* name;
        TcmdNombre nombre;
        QStringList listed;
        bool selected;
        int itemIndex;
        bool refuses;
        bool lists;
    };
    // fnSelect goes by the selection even if a file is active, and fnSingle goes by the active
    // file even if another is selected: the first two rows set one without the other. The last row
    // shows that a list must be attached even for a command that uses no files.
    for (const Row& row : {Row{"nothing selected", fnSelect, {"a.avi"}, false, 0, false, true},
                           Row{"no active file", fnSingle, {"a.avi"}, true, -1, false, true},
                           Row{"empty list", fnAll, {}, false, -1, false, true},
                           Row{"command refuses", fnSelect, {"a.avi"}, true, 0, true, true},
                           Row{"no list", fnNone, {}, false, -1, false, false}}) {
        SCOPED_TRACE(row.name);
        TEngineBench bench;
        for (const QString& n : row.listed) bench.list.Add("/videos/" + n, row.selected);
        bench.list.itemIndex = row.itemIndex;
        if (!row.lists) bench.engine.SourceFichierListbox = nullptr;
        bool ran = false;
        tCustomCmd cmd;
        cmd.Nombre = row.nombre;
        cmd.OnCommandCondition = [&](TCommandEngine&) { return !row.refuses; };
        cmd.OnExecution = [&](TEntry*, const QStringList&, TCommandEngine&, int) { ran = true; };
        // Calls the engine directly, as its return value is what is tested.
        EXPECT_FALSE(bench.engine.Run(&cmd));
        EXPECT_FALSE(bench.engine.Running());
        // Events reach this thread through its queue. Emptying it lets an event posted by mistake
        // arrive before the checks below.
        QCoreApplication::processEvents();
        EXPECT_FALSE(ran);
        EXPECT_TRUE(bench.events.isEmpty());
    }
}

TEST(Engine, OneCommandAtATime)
{
    TEngineBench bench;
    ListSelected(bench, {"a.avi"});
    // Keeps the handler of the first command busy until the test lets it go, so the second Run
    // surely meets a running command.
    std::atomic<bool> release{false};
    tCustomCmd slow;
    slow.Nombre = fnSelect;
    slow.OnExecution = [&](TEntry*, const QStringList&, TCommandEngine&, int) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    tCustomCmd other;
    other.Nombre = fnNone;
    ASSERT_TRUE(bench.engine.Run(&slow));
    // Refused even though it needs no files. This has to stay an EXPECT: an ASSERT would leave the
    // test before release is set, and the handler would spin on.
    EXPECT_FALSE(bench.engine.Run(&other));
    // Must come before the wait below, since the command can't end until then.
    release = true;
    ASSERT_TRUE(bench.engine.WaitForIdle(30000));
    // The refused command must not have announced a start either.
    EXPECT_EQ(bench.Events("start").size(), 1);
    // Free again: the next command starts.
    EXPECT_TRUE(bench.Run(other));
}

// The window closes while a command runs: the engine interrupts it and waits for its end,
// handing over its events without an event loop.
TEST(Engine, DestroyingTheEngineEndsItsCommand)
{
    // No TEngineBench here: the test needs an engine of its own that it can destroy while the
    // command runs.
    EnsureApp();
    TFakeList list;
    list.Add("/videos/a.avi", true);
    list.Add("/videos/b.avi", true);
    TRuns runs;
    // started tells the main thread that the handler has been entered, so the engine is destroyed
    // during the first file and not before it; sawAbort tells whether the handler saw the
    // interruption.
    std::atomic<bool> started{false}, sawAbort{false};
    QStringList events;
    tCustomCmd cmd;
    cmd.Nombre = fnSelect;
    cmd.OnExecution = [&](TEntry* e, const QStringList&, TCommandEngine& engine, int pass) {
        runs.Add(e, pass);
        started = true;
        for (int i = 0; i < 10000 && !engine.Aborted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawAbort = engine.Aborted();
        // Sent after the abort was seen, when the engine is already being destroyed; it must still
        // be heard, and before "end".
        engine.ReportMessage("fin");
    };
    {
        TConnections listening; // outlives the engine: its last events are heard
        TCommandEngine engine;
        engine.SourceFichierListbox = engine.DestFichierListbox = &list;
        listening.push_back(engine.OnMessageCommand.Connect([&](const QString& t) { events << t; }));
        listening.push_back(engine.OnEndCommand.Connect([&] { events << "end"; }));
        ASSERT_TRUE(engine.Run(&cmd));
        // The start of the command and of the file are handed to this thread first.
        while (!started) QCoreApplication::sendPostedEvents();
    }
    // Read after the block, so the destructor has returned. It has to wait for the worker, because
    // the handler refers to runs, started and sawAbort of this test.
    EXPECT_TRUE(sawAbort);
    // b.avi was selected too but must not begin once the engine is going away.
    EXPECT_EQ(runs.Get(), QStringList{"a.avi 1"});
    EXPECT_EQ(events, (QStringList{"fin", "end"}));
}

// ---- list display ----------------------------------------------------------------------------

TEST(Engine, ListIsShownAsTheCommandGoes)
{
    struct Row {
        const char* name;
        TcmdNombre nombre;
        TUpdateDisplay display;
        QStringList log;
    };
    // "each" refreshes the active file after every file, "final" once at the end along with the
    // counts. "single" takes b.avi, the active file, though it is not selected, and doesn't
    // disable the list. "all" takes the three files whatever the selection.
    for (const Row& row :
         {Row{"each", fnSelect, udEach, {"disable", "select a.avi", "active", "select c.avi", "active", "enable"}},
          Row{"final", fnSelect, udFinal, {"disable", "select a.avi", "select c.avi", "active", "counts", "enable"}},
          Row{"single", fnSingle, udNone, {"select b.avi", "enable"}},
          Row{"all", fnAll, udNone, {"disable", "select a.avi", "select b.avi", "select c.avi", "enable"}}}) {
        SCOPED_TRACE(row.name);
        TEngineBench bench;
        bench.list.Add("/videos/a.avi", true);
        bench.list.Add("/videos/b.avi", false);
        bench.list.Add("/videos/c.avi", true);
        bench.list.itemIndex = 1;
        tCustomCmd cmd;
        cmd.Nombre = row.nombre;
        cmd.UpdateDisplay = row.display;
        // Starts true and can only turn false, so one entry still selected at the start is enough
        // to fail the check.
        bool unselectedWhenTaken = true;
        cmd.OnExecution = [&](TEntry*, const QStringList&, TCommandEngine&, int) {};
        // The engine must have taken its files and cleared the selection by the time the start
        // event is heard. The single-file row is left out, as it works from the active file.
        const TConnection start = bench.engine.OnStartCommand.Connect([&] {
            if (row.nombre == fnSelect || row.nombre == fnAll)
                for (const auto& item : bench.list.items) unselectedWhenTaken = unselectedWhenTaken && !item.selected;
        });
        ASSERT_TRUE(bench.Run(cmd));
        EXPECT_EQ(bench.list.log, row.log);
        EXPECT_TRUE(unselectedWhenTaken);
    }
}

// ---- errors ----------------------------------------------------------------------------------

enum class Failure { Throw, ReportAll };

struct ErrorCase {
    const char* name;
    bool fast; // TFastcmd, else tCustomCmd
    Failure failure;
    QString errorMessage;
    QStringList runs;
    // Events as "error", the kind and the text: 1 for the failure of one file, 2 for an error that
    // ends the command.
    QStringList errors;
    // Whether b.avi, the failing file, still gets its "done" event. It does when the command goes
    // on to the next file.
    bool secondEnds;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class Errors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Errors, DecideWhetherTheCommandGoesOn)
{
    const ErrorCase& c = GetParam();
    TEngineBench bench;
    ListSelected(bench, {"a.avi", "b.avi", "c.avi"});
    TRuns runs;
    // Held by the base class so that one test body covers both kinds of command; the message
    // formats are set before the pointer is moved, as they belong to TFastcmd.
    std::unique_ptr<tCustomCmd> cmd;
    if (c.fast) {
        auto fast = std::make_unique<TFastcmd>();
        fast->StartMessage = "Traitement de %s (passe %d)";
        fast->ErrorMessage = c.errorMessage;
        cmd = std::move(fast);
    } else {
        cmd = std::make_unique<tCustomCmd>();
    }
    cmd->Nombre = fnSelect;
    cmd->OnExecution = [&](TEntry* e, const QStringList&, TCommandEngine& engine, int pass) {
        runs.Add(e, pass);
        if (e->FileName() != "b.avi") return;
        // The text "échec" shows up in no expected error: a TFastcmd reports its own ErrorMessage
        // instead.
        if (c.failure == Failure::Throw) throw ECommandError("échec");
        engine.ReportError("grave", etAllError);
    };
    ASSERT_TRUE(bench.Run(*cmd));
    EXPECT_EQ(runs.Get(), c.runs);
    EXPECT_EQ(bench.Events("error "), c.errors);
    // After an error that ends the command, the end of the command comes without the end of the
    // file.
    EXPECT_EQ(bench.events.contains("done b.avi 1"), c.secondEnds);
    EXPECT_EQ(bench.Events("end").size(), 1);
    if (c.fast) {
        QStringList starts;
        // section keeps the part before the space, "a.avi" from "a.avi 1". The start message shows
        // the bare file name, whereas ErrorMessage is filled with the full path.
        for (const QString& r : c.runs) starts << "message Traitement de " + r.section(' ', 0, 0) + " (passe 1)";
        EXPECT_EQ(bench.Events("message "), starts);
    }
    ExpectMainThreadOnly(bench);
}

// The same exception has two outcomes: a TFastcmd goes on to c.avi, with an empty ErrorMessage
// making it silent, while a tCustomCmd stops at b.avi and sends no error event.
INSTANTIATE_TEST_SUITE_P(
    Engine, Errors,
    ::testing::Values(
        ErrorCase{"ReportedWithPathAndPass",
                  true,
                  Failure::Throw,
                  "Erreur sur %s, passe %d",
                  {"a.avi 1", "b.avi 1", "c.avi 1"},
                  {"error 1 Erreur sur /videos/b.avi, passe 1"},
                  true},
        ErrorCase{"SilentWithoutMessage", true, Failure::Throw, "", {"a.avi 1", "b.avi 1", "c.avi 1"}, {}, true},
        ErrorCase{"AllErrorEndsTheCommand",
                  true,
                  Failure::ReportAll,
                  "Erreur sur %s",
                  {"a.avi 1", "b.avi 1"},
                  {"error 2 grave"},
                  false},
        ErrorCase{"CustomCommandFailureEndsIt", false, Failure::Throw, "", {"a.avi 1", "b.avi 1"}, {}, false}),
    [](const auto& info) { return info.param.name; });

// A file the condition refuses is skipped; when the command tells why, the reason is an error of
// that file (the desktop program's error box shows the cause as its details) and the others go on.
TEST(Engine, ARefusedFileIsAnErrorWithItsCauseWhenTheCommandTellsWhy)
{
    TEngineBench bench;
    ListSelected(bench, {"a.avi", "b.dv", "c.avi", "d.avi"});
    TRuns runs;
    tCustomCmd cmd;
    cmd.Nombre = fnSelect;
    // Refuses b.dv and c.avi alike, so that the two differ in the reason alone.
    cmd.OnFileCondition = [](TEntry* e, bool& visible, bool& enabled) {
        visible = true;
        enabled = e->FileName() == "a.avi" || e->FileName() == "d.avi";
    };
    cmd.OnFileRefusal = [](TEntry* e) {
        // An empty refusal means no reason is given: c.avi is skipped without an error.
        if (e->FileName() != "b.dv") return TFileRefusal{};
        return TFileRefusal{"Le fichier " + e->FullPath() + " n'est pas un fichier AVI", "convertissez-le"};
    };
    cmd.OnExecution = [&](TEntry* e, const QStringList&, TCommandEngine&, int pass) { runs.Add(e, pass); };
    ASSERT_TRUE(bench.Run(cmd));
    EXPECT_EQ(runs.Get(), (QStringList{"a.avi 1", "d.avi 1"}));
    EXPECT_EQ(bench.Events("error "), QStringList{"error 1 Le fichier /videos/b.dv n'est pas un fichier AVI"});
    // The cause travels apart from the error text, and b.dv is the one file that has any.
    EXPECT_EQ(bench.causes, QStringList{"convertissez-le"});
    ExpectMainThreadOnly(bench);
}

// ---- list updates ----------------------------------------------------------------------------

struct UpdateCase {
    const char* name;
    TUpdateFile update;
    bool produce; // the handler writes the destination
    QStringList listed;
    bool sourceOnDisk, destinationOnDisk;
    QStringList changes;
    // Replace and rename end on the new entry, so the name is that of the destination; after a
    // removal there is no entry left and "(aucun)" stands in its place.
    QString ended; // the entry the end of the file names
};
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class ListUpdates : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(ListUpdates, FollowTheFiles)
{
    const UpdateCase& c = GetParam();
    // Real files this time, because replace and rename change the disk as well as the list.
    QTemporaryDir dir;
    const QString source = dir.filePath("a.avi"), destination = dir.filePath("a_out.avi");
    ASSERT_TRUE(WriteFile(source, "source"));
    TEngineBench bench;
    bench.list.Add(source, true);
    bench.list.itemIndex = 0;
    Tcmd cmd;
    cmd.Nombre = fnSelect;
    cmd.UpdateFile = c.update;
    cmd.OnDestination = [&](TEntry*, const QStringList&, int) { return destination; };
    cmd.OnExecution = [&](TEntry*, const QString& dest, const QStringList&, TCommandEngine&, int) {
        // The destination does not exist before this point, so no overwrite question comes up; a
        // case that writes nothing shows what the engine does when the output is missing.
        if (c.produce) {
            EXPECT_TRUE(WriteFile(dest, "produit"));
        }
    };
    ASSERT_TRUE(bench.Run(cmd));

    QStringList listed;
    // Names without their folder, as the temporary folder differs from run to run.
    for (const QString& p : bench.list.Paths()) listed << QFileInfo(p).fileName();
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(QFileInfo::exists(source), c.sourceOnDisk);
    EXPECT_EQ(QFileInfo::exists(destination), c.destinationOnDisk);
    // Leaves out the selection, refresh and enabling entries of the log, which every command
    // makes.
    QStringList changes = bench.list.log.filter(QRegularExpression("^(add|remove|reload|replace|rename) "));
    EXPECT_EQ(changes, c.changes);
    // A new entry is of the engine's entry class; the end of the file names it.
    if (!c.changes.isEmpty() && c.update != ufRemove) {
        // The last entry is the new one, both when it was added after the source and when it took
        // the source's place.
        EXPECT_NE(dynamic_cast<TAfficherFichier*>(bench.list.items.back().entry), nullptr);
    }
    EXPECT_TRUE(bench.events.contains("done " + c.ended + " 1")) << bench.events.join(", ").toStdString();
    ExpectMainThreadOnly(bench);
}

// Replace deletes the source, but only once the destination is there. Rename moves the source
// itself, so the handler writes nothing; if it did, the destination is taken and both files and
// the list stay as they are. Remove drops the entry from the list and leaves the file on disk.
INSTANTIATE_TEST_SUITE_P(
    Engine, ListUpdates,
    ::testing::Values(
        UpdateCase{"Add", ufAdd, true, {"a.avi", "a_out.avi"}, true, true, {"add a_out.avi"}, "a.avi"},
        UpdateCase{"AddWhenNothingCame", ufAdd, false, {"a.avi"}, true, false, {}, "a.avi"},
        UpdateCase{"Reload", ufReload, true, {"a.avi"}, true, true, {"reload a.avi"}, "a.avi"},
        UpdateCase{"Replace", ufReplace, true, {"a_out.avi"}, false, true, {"replace a.avi a_out.avi"}, "a_out.avi"},
        UpdateCase{"ReplaceWhenNothingCame", ufReplace, false, {"a.avi"}, true, false, {}, "a.avi"},
        UpdateCase{"Rename", ufRename, false, {"a_out.avi"}, false, true, {"rename a.avi a_out.avi"}, "a_out.avi"},
        UpdateCase{"RenameOntoAnExistingFile", ufRename, true, {"a.avi"}, true, true, {}, "a.avi"},
        UpdateCase{"Remove", ufRemove, false, {}, true, false, {"remove a.avi"}, "(aucun)"},
        UpdateCase{"None", ufNone, true, {"a.avi"}, true, true, {}, "a.avi"}),
    [](const auto& info) { return info.param.name; });

TEST(Engine, EntryClassBuildsTheNewEntries)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WriteFile(dir.filePath("a.avi")));
    TEngineBench bench;
    bench.list.Add(dir.filePath("a.avi"), true);
    QStringList made;
    // Takes the place of the engine's own way of making entries and notes each path it is asked
    // for, which shows that a reload builds one new entry.
    bench.engine.SetEntryClass([&](const QString& path) -> std::unique_ptr<TEntry> {
        made << QFileInfo(path).fileName();
        return std::make_unique<TSRFichier>(path);
    });
    // No handler is set: the reload after the file is enough to make the engine build an entry.
    TFastcmd cmd;
    cmd.Nombre = fnSelect;
    cmd.UpdateFile = ufReload;
    ASSERT_TRUE(bench.Run(cmd));
    EXPECT_EQ(made, QStringList{"a.avi"});
    ASSERT_EQ(bench.list.items.size(), 1u);
    EXPECT_NE(dynamic_cast<TSRFichier*>(bench.list.items[0].entry), nullptr);
    // A TSRFichier that is no TaviFichier, so the entry can't have come from a class derived from
    // the latter.
    EXPECT_EQ(dynamic_cast<TaviFichier*>(bench.list.items[0].entry), nullptr);
}

// ---- message texts ---------------------------------------------------------------------------

TEST(Engine, MessageFormats)
{
    struct Row {
        QString format, expected;
    };
    // Scene 3 of v.avi fills %d and %s, and the space at the end is kept. A text without marks
    // ignores both values, "%%" gives one "%", and a "%" at the end or before an unknown letter
    // stays as written without upsetting the %s after it.
    for (const Row& row :
         {Row{"En train d'extraire de %s la scène %d ", "En train d'extraire de v.avi la scène 3 "},
          Row{"Erreur pendant l'exportation des scènes en texte", "Erreur pendant l'exportation des scènes en texte"},
          Row{"100%% de %s", "100% de v.avi"}, Row{"fin %", "fin %"}, Row{"%x %s", "%x v.avi"}})
        EXPECT_EQ(FormatCmdText(row.format, "v.avi", 3), row.expected) << row.format.toStdString();
}

} // namespace
