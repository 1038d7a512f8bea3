// kalvio-cli riffheader: the report printed or saved, and its errors.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "avi/riffreport.h"
#include "riffimage.h"
#include "testtools.h"

namespace kalvio {
namespace {

using namespace test;
using fixtures::RunProgram;

// The date line is the only one that changes from run to run.
QStringList WithoutDate(QStringList lines)
{
    // Applied to both sides of a comparison, so reports made at different moments can be equal.
    lines.removeIf([](const QString& line) { return line.contains(QStringLiteral("analysée le ")); });
    return lines;
}

// The report built in this process is the reference for what the program prints and for the plain
// text it saves.
TEST(CliRiffHeader, PrintsOrSavesTheReport)
{
    TempFiles files;
    const QString avi = files.write("clip <URL x>.avi", openDmlImage().bytes);
    const QString cli = QStringLiteral(KALVIO_CLI);
    const TRiffReport report = BuildRiffReport(avi);

    const auto printed = RunProgram(cli, {"riffheader", avi});
    ASSERT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    const QStringList expected = WithoutDate(report.PlainText().split(QLatin1Char('\n')));
    // The printed report ends with one extra newline, which chopped(1) drops. The saved file is
    // compared below without that step.
    EXPECT_EQ(WithoutDate(QString::fromUtf8(printed.out).chopped(1).split(QLatin1Char('\n'))), expected);

    // -o: RTF by the name's extension or by --rtf, plain text by --txt whatever the name.
    struct Save {
        QStringList flags;
        const char* name;
        bool rich;
    };
    // The first two cases leave the choice to the extension; the last two give a flag that
    // contradicts it, and the flag must win.
    for (const Save& s : {Save{{}, "a.rtf", true}, Save{{}, "a.log", false}, Save{{"--rtf"}, "b.log", true},
                          Save{{"--txt"}, "b.rtf", false}}) {
        SCOPED_TRACE(s.name);
        const QString out = files.path(QString::fromLatin1(s.name));
        // Clears the name beforehand, so the file opened below can only come from this run.
        QFile::remove(out);
        const auto saved = RunProgram(cli, QStringList{"riffheader", avi} + s.flags + QStringList{"-o", out});
        ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(bytes.startsWith("{\\rtf1"), s.rich);
        if (!s.rich) EXPECT_EQ(WithoutDate(QString::fromUtf8(bytes).split(QLatin1Char('\n'))), expected);
    }
}

TEST(CliRiffHeader, ErrorsInFrench)
{
    TempFiles files;
    // The file exists but holds no RIFF data. That is enough, as the last case is expected to get
    // as far as saving its report.
    const QString avi = files.write("a.avi", zeros(300));
    const QString cli = QStringLiteral(KALVIO_CLI);
    struct Case {
        QStringList args;
        // 2 for a mistake in the command line, 1 when a file can't be found or saved.
        int exit;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"riffheader"}, 2, "fichier manquant"},
        {{"riffheader", avi, avi}, 2, "un seul fichier attendu"},
        {{"riffheader", avi, "--rtf", "--txt"}, 2, "--rtf et --txt sont incompatibles"},
        {{"riffheader", avi, "-o"}, 2, "nom de fichier manquant après -o"},
        {{"riffheader", avi, "--html"}, 2, "option inconnue : --html"},
        {{"riffheader", files.path("absent.avi")}, 1, "Fichier introuvable"},
        {{"riffheader", avi, "-o", files.path("absent/r.txt")}, 1, "Impossible d'enregistrer le rapport"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto r = RunProgram(cli, c.args);
        EXPECT_EQ(r.exitCode, c.exit);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // Messages go to the error stream alone, so redirected output doesn't mix them with a
        // report.
        EXPECT_TRUE(r.out.isEmpty());
    }
    // The failed save must not have created the missing folder and the file in it.
    EXPECT_FALSE(QFile::exists(files.path("absent/r.txt")));
}

} // namespace
} // namespace kalvio
