// The rename command and the pipeline command: renames that follow the file or leave it alone,
// pipelines run to their end with a progress gauge, over a scene, aborted, and pipelines that
// fail (a corrupt source, a sink that cannot write) ending with the command's error.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "commands/graphcmd.h"
#include "commands/renamecmd.h"
#include "dvclip.h"
#include "enginefakes.h"
#include "media/pipeline.h"

using namespace kalvio;
using namespace kalvio::testing;
using namespace kalvio::fixtures;

namespace {

// A missing file and an empty one both give an empty array. GraphParts relies on this when it
// compares an absent destination with QByteArray().
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns what follows the prefix, in event order. The trailing space in a prefix matters:
// "progress " selects positions only, while "progress+ 19531" and "progress-" do not match it.
QStringList Values(const QStringList& events, const QString& prefix)
{
    QStringList out;
    for (const QString& e : events)
        if (e.startsWith(prefix)) out << e.mid(prefix.size());
    return out;
}

// ---- renames ---------------------------------------------------------------------------------

TEST(RenameCmd, TwoFilesWithOneQuestion)
{
    for (const bool handlerMoves : {true, false}) {
        SCOPED_TRACE(handlerMoves ? "the handler renames" : "the engine renames");
        QTemporaryDir dir;
        TEngineBench bench;
        // Each file holds its own name as content, so the checks after the run can tell whether
        // the right file went to the right destination.
        for (const QString n : {"a.avi", "b.avi"}) {
            ASSERT_TRUE(WriteFile(dir.filePath(n), n.toUtf8()));
            bench.list.Add(dir.filePath(n), true);
        }
        // One answer has to serve both files: after YesToAll for a.avi, b.avi is renamed without a
        // question, which the count of one below confirms.
        bench.user.answers = {TAnswer::YesToAll};
        TRenameCmd cmd;
        cmd.Nombre = fnSelect;
        cmd.StartMessage = "Renommage de %s";
        cmd.OnDestination = [&](TEntry* e, const QStringList&, int) { return dir.filePath(e->BaseName() + "_x.avi"); };
        cmd.OnFileVerification = [](const QString&, TEntry*, const QStringList&, TCommandEngine&, int) {
            return false;
        };
        // In the second pass OnExecution stays unset and the command does the move itself. The
        // expectations are shared, so both routes must leave the same files, list and messages.
        if (handlerMoves)
            cmd.OnExecution = [](TEntry* e, const QString& destination, const QStringList&, TCommandEngine&, int) {
                if (!QFile::rename(e->FullPath(), destination)) throw ECommandError("refus");
            };
        ASSERT_TRUE(bench.Run(cmd));

        ASSERT_EQ(bench.user.questions.size(), 1u);
        EXPECT_EQ(bench.user.questions[0].text,
                  "Voulez-vous renommer a.avi en " + dir.filePath("a_x.avi")
                      + " ?\r\nSi vous répondez \"Tous\", alors plus aucune confirmation ne sera demandée.");
        EXPECT_EQ(bench.list.Paths(), (QStringList{dir.filePath("a_x.avi"), dir.filePath("b_x.avi")}));
        EXPECT_EQ(ReadAll(dir.filePath("a_x.avi")), "a.avi");
        EXPECT_EQ(ReadAll(dir.filePath("b_x.avi")), "b.avi");
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("a.avi")));
        EXPECT_EQ(Values(bench.events, "message "), (QStringList{"Renommage de a.avi", "Renommage de b.avi"}));
        EXPECT_TRUE(Values(bench.events, "error ").isEmpty());
        EXPECT_EQ(bench.offMainEvents, 0);
        EXPECT_EQ(bench.list.offMainCalls, 0);
    }
}

// A taken name is never replaced: the error is reported and the entry keeps its path.
TEST(RenameCmd, OntoAnExistingFileFails)
{
    for (const bool handlerRefuses : {true, false}) {
        SCOPED_TRACE(handlerRefuses ? "the handler refuses" : "the engine refuses");
        QTemporaryDir dir;
        TEngineBench bench;
        ASSERT_TRUE(WriteFile(dir.filePath("a.avi"), "source"));
        ASSERT_TRUE(WriteFile(dir.filePath("pris.avi"), "autre"));
        bench.list.Add(dir.filePath("a.avi"), true);
        TRenameCmd cmd;
        cmd.Nombre = fnSelect;
        cmd.ErrorMessage = "Impossible de renommer %s";
        cmd.OnDestination = [&](TEntry*, const QStringList&, int) { return dir.filePath("pris.avi"); };
        // Without a handler the refusal has to come from the command's own rename. With one, the
        // thrown ECommandError must lead to the same report.
        if (handlerRefuses)
            cmd.OnExecution = [](TEntry*, const QString& destination, const QStringList&, TCommandEngine&, int) {
                if (QFileInfo::exists(destination)) throw ECommandError("existe");
            };
        // Run returns true although the rename fails: the failure of one entry is reported as an
        // event, not through the result.
        ASSERT_TRUE(bench.Run(cmd));
        EXPECT_EQ(Values(bench.events, "error "), QStringList{"1 Impossible de renommer " + dir.filePath("a.avi")});
        EXPECT_EQ(bench.list.Paths(), QStringList{dir.filePath("a.avi")});
        EXPECT_EQ(ReadAll(dir.filePath("a.avi")), "source");
        EXPECT_EQ(ReadAll(dir.filePath("pris.avi")), "autre");
    }
}

// ---- pipeline command without media ---------------------------------------------------------

// The first build fails, the second hands back no pipeline but writes its destination.
TEST(GraphCmd, FailedBuildIsReportedAndNoPipelineStillUpdatesTheList)
{
    QTemporaryDir dir;
    TEngineBench bench;
    // The two sources are only named in the list and never written to disk, which is enough
    // because the build handler does not open them.
    for (const QString n : {"a.avi", "b.avi"}) bench.list.Add(dir.filePath(n), true);
    TGraphCmd cmd;
    cmd.Nombre = fnSelect;
    cmd.UpdateFile = ufAdd;
    cmd.ErrorMessage = "Erreur pendant la conversion de %s";
    cmd.OnDestination = [&](TEntry* e, const QStringList&, int) { return dir.filePath(e->BaseName() + "_out.avi"); };
    // For a.avi the throw gives the single error event. For b.avi the handler writes b_out.avi
    // itself and returns null, so there is nothing to run, yet the list still receives the new
    // file.
    cmd.OnBuildGraph = [](TEntry* e, const QString& destination, const QStringList&, int) -> TPipeline* {
        if (e->FileName() == "a.avi") throw ECommandError("construction");
        if (!WriteFile(destination)) throw ECommandError("écriture");
        return nullptr;
    };
    ASSERT_TRUE(bench.Run(cmd));
    EXPECT_EQ(Values(bench.events, "error "),
              QStringList{"1 Erreur pendant la conversion de " + dir.filePath("a.avi")});
    // This prefix covers the start, position and end events alike, so no gauge may have been
    // opened for either entry.
    EXPECT_TRUE(bench.Events("progress").isEmpty());
    EXPECT_EQ(bench.list.log.filter("add "), QStringList{"add b_out.avi"});
}

// ---- pipelines -------------------------------------------------------------------------------

constexpr int64_t kPalFrame = 400000; // 100-ns units
// The copied stream is bare DV frames of this fixed size, so a file size tells how many frames
// were written: 50 frames make 7,200,000 bytes.
constexpr int kPalFrameBytes = 144000;

// filesrc ! avidemux, its video into queue ! identity ! filesink: the DV frames copied to the
// destination, `usPerFrame` microseconds each at least. Paused when asked, as builders hand
// their pipelines back.
TPipeline* BuildCopy(TPipeline& p, const QString& source, const QString& destination, int usPerFrame,
                     bool preroll = true)
{
    // The fixture hands the same TPipeline to the builder for each entry, so a build has to begin
    // by clearing what the previous one added.
    p.Reset();
    GstElement* src = p.Add("filesrc");
    GstElement* demux = p.Add("avidemux");
    GstElement* queue = p.Add("queue");
    GstElement* pace = p.Add("identity");
    GstElement* sink = p.Add("filesink");
    // Tested before g_object_set and the links use the pointers. A throw from a builder becomes
    // the error of that entry.
    if (!src || !demux || !queue || !pace || !sink) throw ECommandError("éléments");
    // The property is an unsigned int and travels through variable arguments, where nothing
    // converts it, hence the explicit guint. The null pointer ends the argument list.
    g_object_set(pace, "sleep-time", guint(usPerFrame), nullptr);
    TPipeline::SetLocation(src, source);
    TPipeline::SetLocation(sink, destination);
    // The link from demux to queue is absent here because avidemux creates its source pads only
    // after reading the header. The OnPad callback below makes that link.
    if (!TPipeline::Link(src, demux) || !TPipeline::Link(queue, pace) || !TPipeline::Link(pace, sink))
        throw ECommandError("liens");
    p.OnPad(demux, [queue](GstPad* pad) {
        gchar* name = gst_pad_get_name(pad);
        // Pads with other names, such as those for audio, stay unlinked, so only video reaches the
        // file and its size remains a multiple of the frame size.
        if (g_str_has_prefix(name, "video_")) TPipeline::LinkPad(pad, queue);
        // gst_pad_get_name returns a copy that the caller must free.
        g_free(name);
    });
    // The result is deliberately left aside: with a corrupt source the pipeline is handed back all
    // the same, and the command has to discover the failure. Without preroll the pipeline is not
    // paused and has no duration to offer.
    if (preroll) p.Preroll(10000);
    return &p;
}

// The source clips are written once per suite and shared through the static dir_, while each test
// gets its own output folder, pipeline and command. The derived parameterized suites inherit the
// static set-up and build the clips again for themselves.
class GraphRuns : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureApp();
        dir_ = new QTemporaryDir;
        ClipSpec clipSpec;
        clipSpec.pictureCycle = 25;
        clipSpec.frames = 50;
        ASSERT_TRUE(WriteDVClip(Clip("short.avi"), clipSpec));
        clipSpec.frames = 75;
        ASSERT_TRUE(WriteDVClip(Clip("long.avi"), clipSpec));
        // The noise comes from a generator with a fixed seed, so the corrupt file is the same in
        // each run. The top byte is taken because the low bits of such a generator repeat after
        // short periods.
        QByteArray junk(300000, '\0');
        uint32_t x = 12345;
        for (char& b : junk) b = char((x = x * 1103515245u + 12345u) >> 24);
        ASSERT_TRUE(WriteFile(Clip("corrompu.avi"), junk));
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the folder with the clips. The pointer is
        // cleared for the next suite, which allocates its own.
        delete dir_;
        dir_ = nullptr;
    }
    static QString Clip(const QString& name) { return dir_->filePath(name); }

    void SetUp() override
    {
        ASSERT_TRUE(out_.isValid());
        cmd.Nombre = fnSelect;
        cmd.UpdateFile = ufAdd;
        cmd.StartMessage = "En train de convertir %s";
        cmd.ErrorMessage = "Erreur pendant la conversion de %s";
        cmd.Filtergraph = &graph;
        cmd.OnDestination = [this](TEntry* e, const QStringList&, int) { return out_.filePath(e->BaseName() + ".dv"); };
    }

    static inline QTemporaryDir* dir_ = nullptr;
    QTemporaryDir out_;
    // Declared before cmd, which stores its address: members are destroyed in reverse order, so
    // the command goes while the pipeline still exists.
    TPipeline graph;
    TGraphCmd cmd;
};

TEST_F(GraphRuns, EachFileRunsToItsEndWithItsOwnDuration)
{
    TEngineBench bench;
    bench.list.Add(Clip("short.avi"), true);
    bench.list.Add(Clip("long.avi"), true);
    cmd.OnBuildGraph = [this](TEntry* e, const QString& destination, const QStringList&, int) {
        return BuildCopy(*cmd.Filtergraph, e->FullPath(), destination, 0);
    };
    ASSERT_TRUE(bench.Run(cmd));

    const QStringList maxima = Values(bench.events, "progress+ ");
    // The gauge counts 100-ns units divided by 1024, rounded down: 50 frames give 20,000,000 /
    // 1024 = 19531 and 75 frames give 29296.
    EXPECT_EQ(maxima, (QStringList{QString::number(50 * kPalFrame / 1024), QString::number(75 * kPalFrame / 1024)}));
    // Each run: start, at least one position within the range, end.
    const QStringList progress = bench.Events("progress");
    int runs = 0;
    for (qsizetype i = 0; i < progress.size(); ++i) {
        // Each start event opens a run. The inner loop then walks over the positions that follow,
        // so j ends on the first event that is not a position, which must be the end. The offsets
        // 10 and 9 are the prefix lengths.
        if (!progress[i].startsWith("progress+ ")) continue;
        const int max = progress[i].mid(10).toInt();
        qsizetype j = i + 1;
        for (; j < progress.size() && progress[j].startsWith("progress "); ++j) {
            const int v = progress[j].mid(9).toInt();
            EXPECT_TRUE(v >= 0 && v <= max) << v;
        }
        EXPECT_GT(j, i + 1);
        // Has to be an assertion that stops the test, as the next line indexes the list with j.
        ASSERT_LT(j, progress.size());
        EXPECT_EQ(progress[j], "progress-");
        ++runs;
    }
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(QFileInfo(out_.filePath("short.dv")).size(), 50 * kPalFrameBytes);
    EXPECT_EQ(QFileInfo(out_.filePath("long.dv")).size(), 75 * kPalFrameBytes);
    EXPECT_EQ(bench.list.log.filter("add "), (QStringList{"add short.dv", "add long.dv"}));
    EXPECT_TRUE(Values(bench.events, "error ").isEmpty());
    EXPECT_EQ(bench.offMainEvents, 0);
}

// One scene, frames 20 to 60: the gauge covers the scene only.
TEST_F(GraphRuns, ScenePassProgressCoversTheScene)
{
    TEngineBench bench;
    bench.list.Add(Clip("long.avi"), true);
    cmd.OnBuildGraph = [this](TEntry* e, const QString& destination, const QStringList&, int) {
        // BuildCopy has already prerolled the whole clip, so the demuxer knows the file when the
        // seek is made. The second Preroll waits until the pipeline is paused again at the start
        // of the scene.
        TPipeline* p = BuildCopy(*cmd.Filtergraph, e->FullPath(), destination, 15000);
        cmd.Debut = 20 * kPalFrame;
        cmd.Duree = 40 * kPalFrame;
        // Seek takes a start and an end, not a length: frames 20 to 60 are 8,000,000 to 24,000,000
        // units, or 0.8 s to 2.4 s.
        if (!p->Seek(cmd.Debut, cmd.Debut + cmd.Duree) || !p->Preroll(10000)) throw ECommandError("seek");
        return p;
    };
    ASSERT_TRUE(bench.Run(cmd));

    const int max = 40 * kPalFrame / 1024;
    EXPECT_EQ(Values(bench.events, "progress+ "), QStringList{QString::number(max)});
    const QStringList positions = Values(bench.events, "progress ");
    ASSERT_GE(positions.size(), 2) << "a run of 0.6 s is sampled every 200 ms";
    // Shows that positions count from the start of the scene. The maximum is 15625 and a quarter
    // of it 3906, whereas a position counted from the start of the clip would already be 7812 at
    // frame 20.
    EXPECT_LT(positions.first().toInt(), max / 4);
    int last = -1;
    for (const QString& v : positions) {
        EXPECT_GE(v.toInt(), last);
        EXPECT_LE(v.toInt(), max);
        last = v.toInt();
    }
    EXPECT_GT(last, max / 4);
    // The exact size shows that the end is exclusive: frames 20 to 59 are written and frame 60 is
    // not.
    EXPECT_EQ(QFileInfo(out_.filePath("long.dv")).size(), 40 * kPalFrameBytes);
    EXPECT_EQ(cmd.Debut, 20 * kPalFrame);
    EXPECT_EQ(cmd.Duree, 40 * kPalFrame);
}

TEST_F(GraphRuns, AbortStopsThePipelineAndKeepsThePartialFile)
{
    TEngineBench bench;
    bench.list.Add(Clip("long.avi"), true);
    cmd.OnBuildGraph = [this](TEntry* e, const QString& destination, const QStringList&, int) {
        return BuildCopy(*cmd.Filtergraph, e->FullPath(), destination, 40000); // 3 s in all
    };
    QElapsedTimer clock;
    qint64 abortedAt = -1, endedAt = -1;
    // Later positions may still arrive after the abort, so abortedAt serves as a flag that lets
    // only the first one start the clock.
    const TConnection abortAtFirst = bench.engine.OnSetProgress.Connect([&](int) {
        if (abortedAt < 0) {
            clock.start();
            abortedAt = 0;
            bench.engine.Abort();
        }
    });
    const TConnection noteEnd = bench.engine.OnEndProgress.Connect([&] { endedAt = clock.elapsed(); });
    ASSERT_TRUE(bench.Run(cmd));

    ASSERT_GE(endedAt, 0);
    // Left alone, the run would last about 3 s, so an end within one second can only come from the
    // abort.
    EXPECT_LT(endedAt, 1000) << "the loop looks at the abort flag every 200 ms";
    // WritesDestination is not set in this test, so the partial file stands under its final name
    // and is added to the list. GraphParts covers the other behaviour.
    EXPECT_EQ(bench.list.log.filter("add "), QStringList{"add long.dv"});
    const qint64 size = QFileInfo(out_.filePath("long.dv")).size();
    EXPECT_LT(size, 75 * kPalFrameBytes);
    // Each buffer holds one frame and is written whole, so the interrupted file must not end in
    // the middle of a frame.
    EXPECT_EQ(size % kPalFrameBytes, 0);
    EXPECT_TRUE(Values(bench.events, "error ").isEmpty());
    GstState state = GST_STATE_VOID_PENDING;
    // A timeout of zero reads the current state without waiting. GStreamer orders its states, so
    // at most READY means neither paused nor playing.
    gst_element_get_state(graph.pipeline(), &state, nullptr, 0);
    EXPECT_LE(state, GST_STATE_READY) << "the pipeline is stopped";
}

// A command whose pipeline writes its destination writes a hidden part file beside it: the
// destination appears only when the run reached its end; an abort, an error or an empty run
// leave neither the destination nor the part file, and no list update. A destination that was
// there is replaced only when the user agreed (asked whether to overwrite it).
struct PartCase {
    const char* name;
    bool abort;     // the user interrupts the run
    bool corrupt;   // the source cannot be read
    bool taken;     // a file has the destination's name before the run
    TAnswer answer; // to the overwrite question
    bool committed; // the destination is the new output afterwards
};
// GoogleTest finds this function by its name and argument type, and prints the case name instead
// of the raw bytes of the struct.
void PrintTo(const PartCase& c, std::ostream* os) { *os << c.name; }

class GraphParts : public GraphRuns, public ::testing::WithParamInterface<PartCase> {};

TEST_P(GraphParts, TheDestinationAppearsOnlyWhenComplete)
{
    const PartCase& c = GetParam();
    TEngineBench bench;
    bench.list.Add(Clip(c.corrupt ? "corrompu.avi" : "long.avi"), true);
    // The answer is prepared in each case but needed only when the destination is already taken.
    bench.user.answers = {c.answer};
    const QString destination = out_.filePath(c.corrupt ? "corrompu.dv" : "long.dv");
    if (c.taken) {
        ASSERT_TRUE(WriteFile(destination, "ancienne version"));
    }
    cmd.WritesDestination = true;
    QString written;
    bool sawPart = false;
    // The locals are captured by reference and outlive Run. The path given to the builder is
    // recorded because the part file's name is known only here.
    cmd.OnBuildGraph = [&](TEntry* e, const QString& target, const QStringList&, int) {
        written = target;
        // At 40 ms a frame the run lasts 3 s, which leaves time for a position to arrive and
        // trigger the abort.
        return BuildCopy(*cmd.Filtergraph, e->FullPath(), target, c.abort ? 40000 : 0);
    };
    const TConnection watch = bench.engine.OnSetProgress.Connect([&](int) {
        // Looked at during the run, since afterwards the part file is gone in each case. A corrupt
        // source reports no position, which is why the check below excuses it.
        sawPart = sawPart || QFileInfo::exists(written);
        if (c.abort) bench.engine.Abort();
    });
    ASSERT_TRUE(bench.Run(cmd));

    if (c.answer == TAnswer::No) {
        // After a refusal the builder must not even be called, so no path was recorded.
        EXPECT_TRUE(written.isEmpty()) << "no run";
    } else {
        EXPECT_NE(written, destination) << "the pipeline writes beside the destination";
        EXPECT_EQ(QFileInfo(written).absolutePath(), QFileInfo(destination).absolutePath());
        EXPECT_TRUE(QFileInfo(written).fileName().startsWith("." + QFileInfo(destination).fileName() + ".kalvio-"));
        EXPECT_TRUE(sawPart || c.corrupt) << "the part file is there while the run goes";
    }
    // The part file's name begins with a dot, so a listing without QDir::Hidden would overlook one
    // left behind.
    const QStringList left = QDir(out_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // One file remains if the run was committed or the name was taken before, and none otherwise.
    // The branches below tell the new output from the old content.
    EXPECT_EQ(left, c.committed || c.taken ? QStringList{QFileInfo(destination).fileName()} : QStringList{});
    if (c.committed) {
        EXPECT_EQ(QFileInfo(destination).size(), 75 * kPalFrameBytes);
        EXPECT_EQ(bench.list.log.filter("add "), QStringList{"add long.dv"});
    } else {
        EXPECT_EQ(ReadAll(destination), c.taken ? QByteArray("ancienne version") : QByteArray());
        EXPECT_TRUE(bench.list.log.filter("add ").isEmpty());
    }
    EXPECT_EQ(Values(bench.events, "error ").size(), c.corrupt ? 1 : 0);
}

// The values follow the field order: abort, corrupt, taken, answer, committed. The last argument
// turns the case names into test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Runs, GraphParts,
                         ::testing::Values(PartCase{"complete", false, false, false, TAnswer::Yes, true},
                                           PartCase{"aborted", true, false, false, TAnswer::Yes, false},
                                           PartCase{"failed", false, true, false, TAnswer::Yes, false},
                                           PartCase{"overwriteAgreed", false, false, true, TAnswer::Yes, true},
                                           PartCase{"overwriteAgreedThenAborted", true, false, true, TAnswer::Yes,
                                                    false},
                                           PartCase{"overwriteRefused", false, false, true, TAnswer::No, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    const char* source;
    // /dev/full can be opened like a file, but writes to it fail with "no space left", so the
    // error comes once data flows.
    bool writeToFull; // the sink writes to /dev/full
    bool preroll;
    bool progress; // the pipeline ran
    bool error;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class GraphFailures : public GraphRuns, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GraphFailures, EndWithoutWaitingForever)
{
    const FailureCase& c = GetParam();
    TEngineBench bench;
    bench.list.Add(Clip(c.source), true);
    bench.user.answers = {TAnswer::Yes}; // /dev/full exists: the overwrite question
    if (c.writeToFull) cmd.OnDestination = [](TEntry*, const QStringList&, int) { return QStringLiteral("/dev/full"); };
    // The case is copied into the handler although c is a reference in the test. Only
    // CorruptSource takes the branch with fakesink, while the other two cases copy to a file sink.
    cmd.OnBuildGraph = [this, c](TEntry* e, const QString& destination, const QStringList&, int) -> TPipeline* {
        if (!c.writeToFull && c.preroll) {
            // filesrc ! avidemux ! fakesink
            TPipeline& p = *cmd.Filtergraph;
            p.Reset();
            GstElement* src = p.Add("filesrc");
            GstElement* demux = p.Add("avidemux");
            GstElement* sink = p.Add("fakesink");
            TPipeline::SetLocation(src, e->FullPath());
            TPipeline::Link(src, demux);
            p.OnPad(demux, [sink](GstPad* pad) {
                GstPad* in = gst_element_get_static_pad(sink, "sink");
                // Only the first pad is linked, as the sink has a single input. The static pad
                // comes with a reference of its own, which the unref below gives back.
                if (!gst_pad_is_linked(in)) gst_pad_link(pad, in);
                gst_object_unref(in);
            });
            // This preroll cannot succeed on the noise file, yet the pipeline is returned, so the
            // command itself must turn the failure into its error.
            p.Preroll(5000);
            return &p;
        }
        return BuildCopy(*cmd.Filtergraph, e->FullPath(), destination, 0, c.preroll);
    };
    ASSERT_TRUE(bench.Run(cmd, nullptr, 30000));

    EXPECT_EQ(!bench.Events("progress+ ").isEmpty(), c.progress);
    // A gauge that was opened must be closed exactly once, also when the sink fails in the middle
    // of the run.
    EXPECT_EQ(bench.Events("progress-").size(), c.progress ? 1 : 0);
    const QStringList errors = Values(bench.events, "error ");
    EXPECT_EQ(errors, c.error ? QStringList{"1 Erreur pendant la conversion de " + Clip(c.source)} : QStringList{});
    EXPECT_TRUE(bench.list.log.filter("add ").isEmpty());
    // Whatever went wrong, the command still has to finish in the regular way, with nothing
    // reported after its end event.
    EXPECT_EQ(bench.events.last(), "end");
}

// The values after the source follow the field order: writeToFull, preroll, progress, error.
// SinkFailsWhileRunning is the one case that shows both a gauge and an error.
INSTANTIATE_TEST_SUITE_P(GraphCmd, GraphFailures,
                         ::testing::Values(FailureCase{"CorruptSource", "corrompu.avi", false, true, false, true},
                                           FailureCase{"SinkFailsWhileRunning", "short.avi", true, true, true, true},
                                           // Not paused: no duration, so nothing runs and nothing is added.
                                           FailureCase{"NotPrerolledHasZeroDuration", "short.avi", false, false, false,
                                                       false}),
                         [](const auto& info) { return info.param.name; });

} // namespace
