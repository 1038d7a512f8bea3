#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "analysis/datecodescan.h"
#include "avi/dvframereader.h"
#include "dvclip.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

// What a detector reports over one run: its scenes (first and current frame, date of the
// first), the samples it counted, and how many times it stopped.
struct TRun {
    std::vector<std::tuple<uint64_t, uint64_t, int, double>> scenes;
    int64_t samples = 0;
    int stops = 0;
};

void Record(Tdv_sceneDetect& detector, TRun& run)
{
    detector.OnScene = [&run](const TDVFrameInfo& start, const TDVFrameInfo& current) {
        run.scenes.emplace_back(start.frameNumber, current.frameNumber, start.dateValid,
                                start.dateValid ? start.dateTime : 0.0);
    };
    detector.OnStop = [&run, &detector] {
        ++run.stops;
        run.samples = detector.SampleCount();
    };
}

// The reference: every frame read whole and handed to the detector as a whole sample.
TRun WholeFrames(const QString& path, uint32_t upTo = UINT32_MAX)
{
    Tdv_sceneDetect detector;
    TRun run;
    Record(detector, run);
    TDVFrameReader reader;
    EXPECT_TRUE(reader.open(path));
    detector.start(0);
    std::vector<uint8_t> frame;
    for (uint32_t i = 0; i < upTo && reader.readFrame(i, frame); ++i)
        detector.processSample(frame.data(), frame.size());
    detector.stop();
    return run;
}

TRun Scan(const QString& path, TDatecodeScan::TEnd expected, std::vector<uint64_t>* progress = nullptr)
{
    Tdv_sceneDetect detector;
    TRun run;
    Record(detector, run);
    TDatecodeScan scan;
    EXPECT_TRUE(scan.Open(path)) << scan.Error().toStdString();
    const auto end = scan.Run(detector, [progress](uint64_t done) {
        if (progress) progress->push_back(done);
        return true;
    });
    EXPECT_EQ(end, expected);
    return run;
}

QDateTime At(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

struct TClipCase {
    const char* name;
    ClipSpec clip;
    bool raw;
};

std::vector<TClipCase> ClipCases()
{
    ClipSpec pal; // type 2: a jump of a day, a run without dates, a long stretch past one progress step
    pal.frames = 300;
    pal.pictureCycle = 10;
    pal.jumps = {{50, At(2025, 3, 15, 10, 0, 0)}, {200, At(2025, 3, 15, 10, 0, 3)}};
    pal.noDate = {{75, 95}, {120, 125}};
    ClipSpec ntsc; // type 1, 16:9 then 4:3, 32 kHz
    ntsc.dvType = 1;
    ntsc.pal = false;
    ntsc.wide = true;
    ntsc.audioRate = 32000;
    ntsc.frames = 90;
    ntsc.pictureCycle = 10;
    ntsc.aspect = {{60, false}};
    ntsc.jumps = {{30, At(1998, 8, 2, 11, 42, 5)}};
    return {{"pal-type2", pal, false}, {"ntsc-type1", ntsc, false}, {"pal-raw", pal, true}};
}

} // namespace

// The scan without a pipeline hands the detector what the whole frames would give it: the same
// scenes, the same samples, one stop, with progress every ProgressFrames frames.
TEST(DatecodeScan, ReportsWhatTheWholeFramesGive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const TClipCase& c : ClipCases()) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + (c.raw ? ".dv" : ".avi"));
        QString error;
        ASSERT_TRUE(c.raw ? WriteRawDV(path, c.clip, &error) : WriteDVClip(path, c.clip, &error))
            << error.toStdString();
        std::vector<uint64_t> progress;
        const TRun scanned = Scan(path, TDatecodeScan::TEnd::Ended, &progress);
        const TRun whole = WholeFrames(path);
        EXPECT_EQ(scanned.scenes, whole.scenes);
        EXPECT_GE(scanned.scenes.size(), 2u);
        EXPECT_EQ(scanned.samples, int64_t(c.clip.frames));
        EXPECT_EQ(scanned.samples, whole.samples);
        EXPECT_EQ(scanned.stops, 1);
        std::vector<uint64_t> steps;
        for (uint64_t f = 0; f < c.clip.frames; f += TDatecodeScan::ProgressFrames) steps.push_back(f);
        EXPECT_EQ(progress, steps);
    }
}

TEST(DatecodeScan, RealCamcorderFrames)
{
    const QString path = QStringLiteral(KALVIO_FIXTURES_DIR "/real/sony_good_quality.dv");
    const TRun scanned = Scan(path, TDatecodeScan::TEnd::Ended);
    EXPECT_EQ(scanned.scenes, WholeFrames(path).scenes);
    EXPECT_EQ(scanned.samples, 5);
}

// A file cut inside its last frame ends the scan at the frame before, as the end of the stream.
TEST(DatecodeScan, AFileCutShortEndsAtItsLastWholeFrame)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ClipSpec clip;
    clip.frames = 30;
    clip.pictureCycle = 5;
    clip.jumps = {{10, At(2025, 1, 1, 0, 0, 0)}};
    const QString path = dir.filePath(QStringLiteral("cut.avi"));
    ASSERT_TRUE(WriteDVClip(path, clip));
    TDVFrameReader reader;
    ASSERT_TRUE(reader.open(path));
    DVFrameLocation last;
    ASSERT_TRUE(reader.seek(clip.frames - 1) && reader.next(last));
    reader.close();
    ASSERT_TRUE(QFile::resize(path, qint64(last.offset + 100)));
    const TRun scanned = Scan(path, TDatecodeScan::TEnd::Ended);
    EXPECT_EQ(scanned.samples, int64_t(clip.frames - 1));
    EXPECT_EQ(scanned.scenes, WholeFrames(path, clip.frames - 1).scenes);
}

// Stopped by its progress, the scan still stops the detector, which reports the scene so far.
TEST(DatecodeScan, AnAbortStillStopsTheDetector)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ClipSpec clip;
    clip.frames = 300;
    clip.pictureCycle = 5;
    const QString path = dir.filePath(QStringLiteral("abort.avi"));
    ASSERT_TRUE(WriteDVClip(path, clip));
    Tdv_sceneDetect detector;
    TRun run;
    Record(detector, run);
    TDatecodeScan scan;
    ASSERT_TRUE(scan.Open(path));
    EXPECT_EQ(scan.FrameCount(), 300u);
    EXPECT_EQ(scan.Run(detector, [](uint64_t done) { return done == 0; }), TDatecodeScan::TEnd::Aborted);
    EXPECT_EQ(run.stops, 1);
    EXPECT_EQ(run.samples, int64_t(TDatecodeScan::ProgressFrames));
    ASSERT_EQ(run.scenes.size(), 1u);
    EXPECT_EQ(std::get<0>(run.scenes[0]), 0u);
}

TEST(DatecodeScan, RefusesWhatItCannotRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = dir.filePath(QStringLiteral("notes.avi"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(200000, 'x'));
    file.close();
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.avi")),
         QStringLiteral("Le fichier %1 ne peut pas être lu").arg(dir.filePath(QStringLiteral("missing.avi")))},
        {text, QStringLiteral("Le fichier %1 ne peut pas être lu").arg(text)},
    };
    for (const auto& c : cases) {
        TDatecodeScan scan;
        EXPECT_FALSE(scan.Open(c.path));
        EXPECT_EQ(scan.Error(), c.error);
        EXPECT_EQ(scan.FrameCount(), 0u);
    }
}
