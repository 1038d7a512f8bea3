// The desktop program started as a user or a file manager starts it: its files and switches on
// the command line, its settings in a folder of the test's own.
#include <gtest/gtest.h>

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
};

// Runs the program offscreen with its settings kept under `dir` (a store exists, so quitting
// asks nothing).
TRun RunProgram(const QTemporaryDir& dir, const QStringList& arguments)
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
    program.setProcessEnvironment(env);
    program.start(PROGRAM, arguments);
    TRun run;
    run.finished = program.waitForFinished(300000);
    if (!run.finished) program.kill(), program.waitForFinished();
    run.exitCode = program.exitCode();
    run.errors = program.readAllStandardError();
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
