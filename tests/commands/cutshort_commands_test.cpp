// Captures cut short (a transfer stopped by a full disk or a crash): a type 1 AVI written by
// dvgrab and a type 2 AVI written by ffmpeg, cut at 3 MB with `head -c`. The file list tells how
// many frames can be read, a conversion writes them as a whole file, and the in-place header
// patches refuse the file with their reason.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "clisandbox.h"
#include "dvclip.h"
#include "testtools.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

constexpr qint64 kCut = 3000000;

QJsonObject FirstJson(const QString& out)
{
    return QJsonDocument::fromJson(out.section(QLatin1Char('\n'), 0, 0).toUtf8()).object();
}

class CutShortCommands : public CliSandbox {
protected:
    void SetUp() override
    {
        CliSandbox::SetUp();
        // Three seconds of dated PAL DV, 10.8 MB: the cut keeps some twenty frames.
        ClipSpec c;
        c.frames = 75;
        c.start = QDateTime(QDate(2022, 12, 24), QTime(18, 30, 0));
        QString error;
        ASSERT_TRUE(WriteRawDV(dir.filePath("tape.dv"), c, &error)) << error.toStdString();
    }
    // The raw stream written by the program of the case (dvgrab or ffmpeg) into `whole`, then cut
    // with head -c; the path of the cut file.
    QString CutCapture(bool dvgrab, QString& whole)
    {
        whole = dir.filePath(dvgrab ? "grab001.avi" : "ffmpeg.avi");
        if (dvgrab) {
            GrabTypeOne(dir.filePath("tape.dv"), dir.filePath("grab"));
        } else {
            const RunResult r =
                RunProgram("ffmpeg", {"-nostdin", "-v", "error", "-i", dir.filePath("tape.dv"), "-c", "copy", whole});
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        }
        EXPECT_GT(QFileInfo(whole).size(), kCut);
        const RunResult head = RunProgram("head", {"-c", QString::number(kCut), whole});
        EXPECT_EQ(head.exitCode, 0);
        return WriteTestFile(QDir(Folder()), dvgrab ? "grab_cut.avi" : "ffmpeg_cut.avi", head.out);
    }
    QStringList Frames(const QString& path)
    {
        const CliResult r = Run({"frames", path});
        EXPECT_EQ(r.exit, 0) << r.err.toStdString();
        return r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

TEST_F(CutShortCommands, AreReadAsFarAsTheyGoAndRepairedByAConversion)
{
    ASSERT_EQ(Frames(dir.filePath("tape.dv")).size(), 75);
    const struct {
        bool dvgrab;
        int dvType;
    } cases[] = {{true, 1}, {false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dvgrab ? "dvgrab type 1" : "ffmpeg type 2");
        QString whole;
        const QString cut = CutCapture(c.dvgrab, whole);
        ASSERT_EQ(QFileInfo(cut).size(), kCut);
        // What the writer captured (dvgrab now and then misses the stream's first frames).
        const QStringList source = Frames(whole);
        ASSERT_GT(source.size(), 30);
        const QJsonObject first = QJsonDocument::fromJson(source.first().toUtf8()).object();

        // The entry: what it announces, what it holds.
        const CliResult info = Run({"info", cut});
        ASSERT_EQ(info.exit, 0) << info.err.toStdString();
        const QJsonObject e = FirstJson(info.out);
        const int readable = e["readable_frames"].toInt();
        // Whole frames of 144000 bytes that fit in the cut, after the headers.
        EXPECT_GE(readable, 18);
        EXPECT_LE(readable, int(kCut / 144000));
        const int announced = int(source.size());
        EXPECT_EQ(e["announced_frames"].toInt(), announced);
        EXPECT_EQ(e["truncated"].toString(),
                  QStringLiteral("Fichier tronqué : %1 images lisibles sur %2 annoncées").arg(readable).arg(announced));
        EXPECT_EQ(e["frames"].toInt(), readable);
        EXPECT_EQ(e["dv_type"].toInt(), c.dvType);
        EXPECT_EQ(e["datecode"].toString(), first["datecode"].toString());
        EXPECT_TRUE(first["datecode"].toString().startsWith("2022-12-24T18:30:0")) << source.first().toStdString();
        const QStringList cutFrames = Frames(cut);
        ASSERT_EQ(cutFrames.size(), readable);
        EXPECT_EQ(cutFrames, source.mid(0, readable));

        // Its headers: read, but not of a valid file.
        const CliResult headers = Run({"avi", cut});
        EXPECT_EQ(headers.exit, 1);
        EXPECT_TRUE(FirstJson(headers.out)["cut_short"].toBool()) << headers.out.toStdString();
        EXPECT_FALSE(FirstJson(headers.out)["valid"].toBool());
        EXPECT_FALSE(FirstJson(Run({"avi", whole}).out)["cut_short"].toBool());

        // Scanned as far as it goes: one recording, its frames.
        const CliResult scan = Run({"createscnbydate", "--yes", cut});
        ASSERT_EQ(scan.exit, 0) << scan.err.toStdString();
        const CliResult scenes = Run({"scenes", cut});
        const QStringList lines = scenes.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << scenes.out.toStdString();
        EXPECT_EQ(FirstJson(lines[0])["end"].toInt(), readable);

        // The header patches leave it alone and say why.
        const QByteArray before = FileSha1(cut);
        const CliResult codec = Run({"codec", "--value", "dvsd", "--yes", cut});
        EXPECT_EQ(codec.exit, 1);
        EXPECT_EQ(codec.err, QStringLiteral("kalvio-cli: Le fichier %1 est tronqué\n"
                                            "kalvio-cli: cause: Fichier tronqué : %2 images lisibles sur %3 "
                                            "annoncées ; convertissez-le d'abord en type 1 ou 2 pour le réparer\n")
                                 .arg(cut)
                                 .arg(readable)
                                 .arg(announced));
        EXPECT_EQ(FileSha1(cut), before);

        // The conversion writes a whole file of the frames there are.
        const CliResult convert = Run({"converttype2", "--yes", cut});
        ASSERT_EQ(convert.exit, 0) << convert.err.toStdString();
        const QString written = QString(cut).replace(".avi", "_type2.avi");
        EXPECT_EQ(Frames(written), cutFrames);
        const CliResult repaired = Run({"info", written});
        const QJsonObject r = FirstJson(repaired.out);
        EXPECT_FALSE(r.contains("truncated")) << repaired.out.toStdString();
        EXPECT_EQ(r["frames"].toInt(), readable);
        EXPECT_EQ(r["dv_type"].toInt(), 2);
        const RunResult ff = RunProgram("ffmpeg", {"-v", "error", "-i", written, "-f", "null", "-"});
        EXPECT_EQ(ff.exitCode, 0);
        EXPECT_TRUE(ff.err.isEmpty()) << ff.err.toStdString();
        EXPECT_EQ(FileSha1(cut), before);
    }
}

} // namespace
