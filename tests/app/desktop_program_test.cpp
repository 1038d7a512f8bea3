// The desktop program started as a user or a file manager starts it: its files and switches on
// the command line, its settings in a folder of the test's own.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "dvclip.h"

using namespace kalvio::fixtures;

namespace {

const QString PROGRAM = QStringLiteral(KALVIO_DESKTOP);

struct TRun {
    int exitCode = -1;
    bool finished = false;
    QByteArray errors;
    QByteArray output;
};

// Runs the program offscreen with its settings kept under `dir` (a store exists, so quitting
// asks nothing).
TRun RunProgram(const QTemporaryDir& dir, const QStringList& arguments, const QStringList& extraEnvironment = {})
{
    QDir().mkpath(dir.filePath("config/Brezac"));
    QFile store(dir.filePath("config/Brezac/Kalvio.conf"));
    if (!store.exists() && store.open(QIODevice::WriteOnly)) store.close();
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("HOME", dir.path());
    for (const QString& e : extraEnvironment) env.insert(e.section('=', 0, 0), e.section('=', 1));
    program.setProcessEnvironment(env);
    program.start(PROGRAM, arguments);
    TRun run;
    run.finished = program.waitForFinished(300000);
    if (!run.finished) program.kill(), program.waitForFinished();
    run.exitCode = program.exitCode();
    run.errors = program.readAllStandardError();
    run.output = program.readAllStandardOutput();
    return run;
}

} // namespace

// Two commands from the command line and then quit: the second waits for the first, and the
// program leaves only once both have written their files.
TEST(DesktopProgram, SwitchesRunTheirCommandsBeforeQuit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ClipSpec clip;
    clip.frames = 100;
    clip.jumps = {{50, QDateTime(QDate(2024, 7, 9), QTime(10, 0, 0))}};
    ASSERT_TRUE(WriteDVClip(dir.filePath("clip.avi"), clip));
    const TRun run = RunProgram(dir, {dir.filePath("clip.avi"), "/cd", "/sr", "/quit"});
    ASSERT_TRUE(run.finished) << run.errors.constData();
    EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
    QFile scenes(dir.filePath("clip.scn"));
    ASSERT_TRUE(scenes.open(QIODevice::ReadOnly)) << "the scene file of the date jump";
    EXPECT_GT(scenes.size(), 0);
    EXPECT_TRUE(QFile::exists(dir.filePath("clip.srt")));
}

// The start-up measurement's end: the window painted with the files listed and the first one's
// information shown, the time of day printed, the program gone; the time lies within the run.
TEST(DesktopProgram, TellsWhenItsFirstWindowIsPaintedWithTheFilesShown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ClipSpec clip;
    clip.frames = 10;
    ASSERT_TRUE(WriteDVClip(dir.filePath("a.avi"), clip));
    ASSERT_TRUE(WriteDVClip(dir.filePath("b.avi"), clip));
    const qint64 before = QDateTime::currentDateTime().toMSecsSinceEpoch();
    const TRun run = RunProgram(dir, {dir.filePath("a.avi"), dir.filePath("b.avi")}, {"KALVIO_FIRST_PAINT_EXIT=2"});
    const qint64 after = QDateTime::currentDateTime().toMSecsSinceEpoch();
    ASSERT_TRUE(run.finished) << run.errors.constData();
    EXPECT_EQ(run.exitCode, 0) << run.errors.constData();
    bool number = false;
    const qint64 paintedMs = run.output.trimmed().toLongLong(&number) / 1000000;
    ASSERT_TRUE(number) << run.output.constData();
    EXPECT_GE(paintedMs, before);
    EXPECT_LE(paintedMs, after);
}
