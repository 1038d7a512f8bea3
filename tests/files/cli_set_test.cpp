// kalvio-cli's --set option: accepted anywhere among the arguments, refused with one French line.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "dvclip.h"
#include "testtools.h"

using namespace kalvio::fixtures;

namespace {

// Runs the real program with settings given on the command line and checks exit codes, output and
// error text. Accepted settings are judged against a plain run of the same command, refused ones
// by the word the error line must contain.
const QString CLI = QStringLiteral(KALVIO_CLI);

TEST(CliSet, AcceptedBeforeOrAfterTheCommand)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.avi");
    ClipSpec clipSpec;
    clipSpec.frames = 1;
    QString error;
    ASSERT_TRUE(WriteDVClip(clip, clipSpec, &error)) << error.toStdString();
    // The reference output: none of the settings below may change what the avi command prints.
    const RunResult plain = RunProgram(CLI, {"avi", clip});
    ASSERT_EQ(plain.exitCode, 0) << plain.err.constData();

    // Covers the option before the command, between command and file, and repeated at the end. It
    // also covers a name in lower case, a value that itself contains an equals sign, and an empty
    // value.
    const QStringList argsList[] = {
        {"--set", "BorderSize=3", "avi", clip},
        {"avi", "--set", "formatafficherdatecode=yyyy", clip},
        {"avi", clip, "--set", "SameFolder=non", "--set", "IncrustY=5000"},
        {"--set", "IncrustPerso1=a=b", "--set", "FichierF3=", "avi", clip},
    };
    for (const QStringList& args : argsList) {
        const RunResult r = RunProgram(CLI, args);
        EXPECT_EQ(r.exitCode, 0) << qPrintable(args.join(' ')) << r.err.constData();
        EXPECT_EQ(r.out, plain.out) << qPrintable(args.join(' '));
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    }
    // With --count 1 the output must be a single line, so options of the command still work after
    // --set.
    const RunResult frames = RunProgram(CLI, {"frames", clip, "--set", "Volume=1", "--count", "1"});
    EXPECT_EQ(frames.exitCode, 0) << frames.err.constData();
    EXPECT_EQ(frames.out.count('\n'), 1);
}

// x.avi is never created: exit code 2 must come from checking the arguments, before any file
// matters.
TEST(CliSet, BadNameOrValueIsUsageError)
{
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"--set", "Bogus=1", "avi", "x.avi"}, "Bogus"},
        {{"avi", "x.avi", "--set", "BorderSize=6"}, "BorderSize"},
        {{"--set", "SameFolder=peut-être", "frames", "x.avi"}, "SameFolder"},
        {{"--set", "Intervalle=vingt", "avi", "x.avi"}, "Intervalle"},
        {{"--set", "BorderSize", "avi", "x.avi"}, "NOM=VALEUR"},
        {{"--set", "=3", "avi", "x.avi"}, "NOM=VALEUR"},
        {{"avi", "x.avi", "--set"}, "--set"},
        {{"--set", "BorderSize=1"}, "commande manquante"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunProgram(CLI, c.args);
        ASSERT_TRUE(r.started);
        EXPECT_EQ(r.exitCode, 2) << qPrintable(c.args.join(' '));
        EXPECT_TRUE(r.err.startsWith("kalvio-cli: ")) << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty());
        // Only the missing-command case may print more than one line; the refusals of --set are
        // held to exactly one.
        if (QByteArray(c.says) != "commande manquante") {
            EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        }
    }
}

} // namespace
