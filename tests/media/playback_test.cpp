// The playback module on generated clips: a seek shows exactly the frame asked for (checked
// against an independent decode by ffmpeg), with the overlay text of that frame's own date;
// loading reports what the view must show; no load or seek hangs.
#include <chrono>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include "analysis/dvframeinfo.h"
#include "dvclip.h"
#include "analysis/overlay.h"
#include "media/playback.h"
#include "testtools.h"
#include "text/datetime.h"

using namespace kalvio;
using namespace kalvio::fixtures;

namespace {

// Drives Tviewdm on clips written into a temporary directory and compares what it shows with
// references made apart from it: ffmpeg's decode of a frame, a lone overlay drawing, or a second
// view with still frames switched off. The tests describe a file in a TViewSource, load it, then
// seek or play, while a Recorder attached as observer collects the status pages and play-state
// notices they check. Seek tests date each frame one minute after the last, so a wrong frame gives
// itself away. Playing and the still-frame index are waited for by running the Qt event loop, so
// main creates the application before the tests.
class Recorder : public IViewObserver {
public:
    std::vector<int> statuses;
    std::vector<int> notices; // parameters of the 3027 notices
    int shown = 0;
    void ShowVideo() override { ++shown; }
    void ShowStatus(int kind) override { statuses.push_back(kind); }
    void Notice(int code, int param) override
    {
        // Notices with another code are dropped, so the tests can count entries and compare the
        // first and last as play states alone.
        if (code == Tviewdm::NOTICE_PLAYSTATE) notices.push_back(param);
    }
};

// The description comes from the spec and not from the file, so an absent or shortened file is
// still announced with its full frame count.
TViewSource dvSource(const QString& path, const ClipSpec& clipSpec)
{
    TViewSource s;
    s.path = path;
    s.isDV = true;
    s.dvType = clipSpec.dvType;
    s.hasVideoDescription = true;
    s.hasAudioDescription = true;
    s.framesPerSecond = ClipFps(clipSpec);
    s.frameCount = clipSpec.frames;
    return s;
}

// Frame n of the file as ffmpeg decodes it, BGR, tightly packed.
QByteArray ffmpegFrame(const QString& path, int n)
{
    // The comma inside eq() is escaped because a bare one would separate two filters. The filter's
    // n counts from 0, as the view's positions do.
    const RunResult r = RunProgram(QStringLiteral("ffmpeg"),
                                   {"-v", "error", "-i", path, "-an", "-vf", QStringLiteral("select=eq(n\\,%1)").arg(n),
                                    "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgr24", "-"},
                                   60000);
    // An empty array can't match the size of a picture, so meanDiff turns a failed run into its
    // large value.
    return r.exitCode == 0 ? r.out : QByteArray();
}

// Mean absolute difference per byte; a large value when the sizes differ.
double meanDiff(const QImage& image, const QByteArray& bgr)
{
    const int w = image.width(), h = image.height();
    // The size must be exact for tightly packed rows: 720 × 576 × 3 = 1244160 bytes for a PAL
    // frame.
    if (image.isNull() || bgr.size() != qsizetype(w) * h * 3) return 1e9;
    double sum = 0;
    for (int y = 0; y < h; ++y) {
        // QImage may pad its rows, so each one is fetched by scan line, while ffmpeg's rows follow
        // each other at exactly w × 3 bytes.
        const uchar* a = image.constScanLine(y);
        const auto* b = reinterpret_cast<const uchar*>(bgr.constData()) + size_t(y) * size_t(w) * 3;
        // Bytes are compared in place without looking at channels, which requires the image to be
        // in BGR order like ffmpeg's output.
        for (int x = 0; x < w * 3; ++x) sum += std::abs(int(a[x]) - int(b[x]));
    }
    return sum / (double(w) * h * 3);
}

// The record the detector gives frame n of the clip.
TDVFrameInfo clipInfo(const ClipSpec& clipSpec, uint32_t n)
{
    TDVFrameInfo info;
    const QDateTime d = ClipFrameDate(clipSpec, n);
    // A frame without a valid date keeps the record's initial date fields, and the timecode is
    // filled in regardless.
    if (d.isValid()) {
        info.dateValid = TryEncodeDateTime(d.date().year(), d.date().month(), d.date().day(), d.time().hour(),
                                           d.time().minute(), d.time().second(), 0, info.dateTime);
    }
    info.timecode = ClipFrameTimecode(clipSpec, n);
    info.timecodeValid = 1;
    return info;
}

// The overlay drawn by a lone overlay onto `plain` with the record of frame n.
QImage expectedOverlay(const QImage& plain, const ClipSpec& clipSpec, uint32_t n)
{
    // A new overlay for each call, so nothing drawn for one frame can carry over into the next
    // expected picture.
    Tdv_Superposer overlay;
    // The deep copy gives the output the size and format of the input and leaves `plain`
    // untouched, as the caller reuses it for the neighbouring dates.
    QImage out = plain.copy();
    // Start takes the frame duration in 100-ns units: at 25 frames per second, 1e7 / 25 = 400000.
    overlay.Start(plain.width(), plain.height(), int64_t(std::llround(1e7 / ClipFps(clipSpec))));
    const TDVFrameInfo info = clipInfo(clipSpec, n);
    overlay.Transform(plain.constBits(), int(plain.bytesPerLine()), out.bits(), int(out.bytesPerLine()), &info);
    return out;
}

// Both images must have three bytes per pixel in the same channel order. Testing one for null is
// enough once the sizes are equal.
double imageDiff(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull()) return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < a.width() * 3; ++x) sum += std::abs(int(p[x]) - int(q[x]));
    }
    return sum / (double(a.width()) * a.height() * 3);
}

class ViewTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QElapsedTimer clock;
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its directory.
        ASSERT_TRUE(dir.isValid());
        clock.start();
    }
    // The clock has run since SetUp, so the minute also covers writing the clips and the ffmpeg
    // runs.
    void TearDown() override { EXPECT_LT(clock.elapsed(), 60000) << "a load or a seek took too long"; }

    // A clip whose recording date moves by one minute at every frame: an off-by-one frame
    // shows another time.
    ClipSpec clip(int type, bool pal)
    {
        ClipSpec clipSpec;
        clipSpec.dvType = type;
        clipSpec.pal = pal;
        clipSpec.frames = 48;
        clipSpec.pictureCycle = 0;
        // Frame 0 keeps the spec's start date, so the jumps begin at 1; frame 37, for example, is
        // dated 37 × 60 = 2220 seconds after the start.
        for (uint32_t f = 1; f < clipSpec.frames; ++f)
            clipSpec.jumps.push_back({f, clipSpec.start.addSecs(60 * qint64(f))});
        return clipSpec;
    }
    QString write(const QString& name, const ClipSpec& clipSpec)
    {
        const QString path = dir.filePath(name);
        QString error;
        // ADD_FAILURE is used because the ASSERT macros can't be used in a function that returns a
        // value. The path is returned even then, and the test goes on with it.
        if (!WriteDVClip(path, clipSpec, &error)) ADD_FAILURE() << error.toStdString();
        return path;
    }
};

struct SeekCase {
    int dvType;
    bool pal;
};

class SeekTest : public ViewTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(SeekTest, ShowsExactlyTheFrameAskedForWithItsOwnDate)
{
    const ClipSpec clipSpec = clip(GetParam().dvType, GetParam().pal);
    const QString path = write(QStringLiteral("clip.avi"), clipSpec);
    const int last = int(clipSpec.frames) - 1;

    // Two views of one file: the one without text is compared with ffmpeg and serves as the
    // background on which the expected overlay of the other is drawn.
    Tviewdm plain, withText;
    plain.SetSeekTimeout(10000);
    withText.SetSeekTimeout(10000);
    plain.Superposer().SetActive(false);
    withText.Superposer().SetActive(true);
    Recorder seen;
    plain.SetObserver(&seen);
    ASSERT_TRUE(plain.LoadFile(dvSource(path, clipSpec)));
    ASSERT_TRUE(withText.LoadFile(dvSource(path, clipSpec)));
    EXPECT_EQ(seen.shown, 1);
    EXPECT_TRUE(plain.HasVideo());
    EXPECT_EQ(plain.LastPosition(), last);
    EXPECT_EQ(plain.RangeEnd(), last);

    // Out of order, so that each seek moves.
    for (int n : {37, 0, last, 1}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(plain.SeekFrame(n));
        ASSERT_TRUE(withText.SeekFrame(n));
        EXPECT_EQ(plain.Position(), n);
        const QImage picture = plain.CurrentImage();
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.format(), QImage::Format_BGR888);
        EXPECT_EQ(picture.width(), 720);
        EXPECT_EQ(picture.height(), GetParam().pal ? 576 : 480);

        // Closest to ffmpeg's frame n among n − 1, n, n + 1.
        const double same = meanDiff(picture, ffmpegFrame(path, n));
        // Two decoders may round differently, so a small mean difference is accepted; the strict
        // comparison with the neighbours below is what pins down the frame.
        EXPECT_LT(same, 6.0);
        for (int other : {n - 1, n + 1}) {
            // The ends of the clip have one neighbour: frame 0 is compared with 1, and frame 47
            // with 46.
            if (other < 0 || other > last) continue;
            EXPECT_LT(same, meanDiff(picture, ffmpegFrame(path, other))) << "neighbour " << other;
        }

        // The overlay shows the date of frame n, not of a neighbour.
        const QImage shown = withText.CurrentImage();
        // The expected text is drawn on the view's own picture and not on ffmpeg's, so decoder
        // differences cancel out and the text is what remains to compare.
        const double own = imageDiff(shown, expectedOverlay(picture, clipSpec, uint32_t(n)));
        // The limit is tight because text covers little of the picture: over 1244160 bytes, a mean
        // of 0.05 is a sum of 62208, or about 244 bytes going from 0 to 255.
        EXPECT_LT(own, 0.05);
        for (int other : {n - 1, n + 1}) {
            if (other < 0 || other > last) continue;
            EXPECT_LT(own, imageDiff(shown, expectedOverlay(picture, clipSpec, uint32_t(other))))
                << "date of " << other;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, SeekTest, ::testing::Values(SeekCase{1, true}, SeekCase{2, true}, SeekCase{1, false}, SeekCase{2, false}),
    [](const auto& info) {
        // GoogleTest accepts letters, digits and underscores in these names, which gives for
        // example type1_pal.
        return QStringLiteral("type%1_%2").arg(info.param.dvType).arg(info.param.pal ? "pal" : "ntsc").toStdString();
    });

// Until the still frames of a loaded DV file answer seeks (their index is read off the thread).
bool waitForStillFrames(const Tviewdm& view)
{
    QElapsedTimer t;
    t.start();
    while (!view.StillFramesReady() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked again after the loop, so that an index that became ready on the last pass still
    // counts.
    return view.StillFramesReady();
}

// A paused seek through the still frames shows what a seek of the pipeline shows: the same
// pixels, overlay included, the same record and position, in any order of frames.
TEST_P(SeekTest, StillFramesShowWhatThePipelineShows)
{
    const ClipSpec clipSpec = clip(GetParam().dvType, GetParam().pal);
    const QString path = write(QStringLiteral("clip.avi"), clipSpec);
    const int last = int(clipSpec.frames) - 1;

    Tviewdm still, piped;
    // Set before loading, so that this view serves as the pipeline reference for the whole test.
    piped.SetStillFrames(false);
    for (Tviewdm* view : {&still, &piped}) {
        view->SetSeekTimeout(10000);
        view->Superposer().SetActive(true);
        ASSERT_TRUE(view->LoadFile(dvSource(path, clipSpec)));
    }
    // Without this wait the first seeks could be answered before the still frames are ready, and
    // the comparison would prove nothing about them.
    ASSERT_TRUE(waitForStillFrames(still));
    EXPECT_FALSE(piped.StillFramesReady());

    // Covers both ends, jumps in both directions, a step back by one frame's distance from the
    // first target, and the same frame asked for twice running.
    for (int n : {37, 0, last, 1, 36, 36, 2}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(still.SeekFrame(n));
        ASSERT_TRUE(piped.SeekFrame(n));
        EXPECT_EQ(still.Position(), n);
        const QImage a = still.CurrentImage(), b = piped.CurrentImage();
        ASSERT_FALSE(a.isNull());
        // Exact equality, unlike the comparison with ffmpeg: both ways of seeking must give
        // identical pixels.
        EXPECT_TRUE(a == b) << "mean difference " << imageDiff(a, b);
        TDVFrameInfo ra, rb;
        ASSERT_TRUE(still.CurrentRecord(ra));
        ASSERT_TRUE(piped.CurrentRecord(rb));
        EXPECT_EQ(ra.dateTime, rb.dateTime);
        // Checked against the clip's own date as well, since two views agreeing on the same wrong
        // frame would pass the line above.
        EXPECT_EQ(ra.dateTime, clipInfo(clipSpec, uint32_t(n)).dateTime);
        EXPECT_EQ(ra.timecodeValid, rb.timecodeValid);
        EXPECT_EQ(ra.sampleRate, rb.sampleRate);
        EXPECT_EQ(ra.wide, rb.wide);
    }

    // Playing starts from the still frame shown, not from where the pipeline was left.
    ASSERT_TRUE(still.SeekFrame(30));
    still.Play();
    QElapsedTimer t;
    // Playing advances while events are processed, so the loop pumps them until frame 31 is
    // reached or eight seconds have passed.
    t.start();
    while (still.Position() < 31 && t.elapsed() < 8000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    still.Pause();
    EXPECT_GE(still.Position(), 30);
    EXPECT_LT(still.Position(), 30 + 25) << "played from elsewhere";
    // Paused again: the frames shown next are those asked for, none that was on its way.
    for (int n : {10, 11, 3}) {
        ASSERT_TRUE(still.SeekFrame(n));
        EXPECT_EQ(still.Position(), n);
        TDVFrameInfo record;
        ASSERT_TRUE(still.CurrentRecord(record));
        // A frame left over from playing would carry another minute, so the date shows that the
        // record belongs to frame n and not just the position.
        EXPECT_EQ(record.dateTime, clipInfo(clipSpec, uint32_t(n)).dateTime) << n;
    }

    // The picture is the sink's buffer, held by the image: it stays as it was once the module
    // and its pipelines are gone.
    const QImage kept = still.CurrentImage(), copy = kept.copy();
    still.Close();
    piped.Close();
    EXPECT_TRUE(kept == copy);
}

TEST_F(ViewTest, RangeClampsSeeksAndEndOfRangeReturnsToItsStart)
{
    ClipSpec clipSpec = clip(2, true);
    clipSpec.frames = 30;
    // The jumps made by clip() run up to frame 47, past the 30 frames kept here, and this test
    // doesn't look at dates.
    clipSpec.jumps.clear();
    const QString path = write(QStringLiteral("range.avi"), clipSpec);
    Tviewdm view;
    view.SetSeekTimeout(10000);
    Recorder seen;
    view.SetObserver(&seen);
    ASSERT_TRUE(view.LoadFile(dvSource(path, clipSpec)));
    // Loading gives a single play-state notice, 0 for paused; playing gives 1.
    ASSERT_EQ(seen.notices, std::vector<int>{0});

    view.SetRange(5, 1000);
    EXPECT_EQ(view.RangeEnd(), 29); // never past the last frame
    view.SetRange(5, 20);
    ASSERT_TRUE(view.SeekFrame(2));
    EXPECT_EQ(view.Position(), 5);
    // Beyond the range a seek still succeeds and lands on the nearest end: 2 became 5 above, and
    // 25 becomes 20 here.
    ASSERT_TRUE(view.SeekFrame(25));
    EXPECT_EQ(view.Position(), 20);
    ASSERT_TRUE(view.StepFrames(-3));
    EXPECT_EQ(view.Position(), 17);
    // One second is 25 frames, and 17 − 25 = −8 is brought up to the range start, 5.
    ASSERT_TRUE(view.StepTime(-10000000)); // one second back, kept in the range
    EXPECT_EQ(view.Position(), 5);
    // 4000000 × 100 ns = 0.4 s, so 5 + 10 = 15.
    ASSERT_TRUE(view.StepTime(4000000)); // ten frames at 25 frames per second
    EXPECT_EQ(view.Position(), 15);

    // Played to the range end: paused again at the range start.
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing);
        view.SetOverlayEditing(editing);
        // Two frames before the range end at 20, so the end is reached soon after Play.
        ASSERT_TRUE(view.SeekFrame(18));
        // Cleared after the seek, so that the two notices awaited are those of Play and of the
        // range end.
        seen.notices.clear();
        view.Play();
        QEventLoop loop;
        QTimer poll;
        // The loop is left from a timer and not from inside Notice, so the view has returned from
        // its callback before the test goes on.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (seen.notices.size() >= 2) loop.quit();
        });
        poll.start(10);
        // Bounds the wait if the second notice never comes; the size check below then fails. With
        // the loop as receiver, a pending shot is dropped when the loop is destroyed.
        QTimer::singleShot(8000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_GE(seen.notices.size(), 2u);
        EXPECT_EQ(seen.notices.front(), 1);
        // While the overlay is being edited, the range end doesn't pause: the second notice is 1
        // again and the view is still playing.
        EXPECT_EQ(seen.notices.back(), editing ? 1 : 0);
        // Checked in the paused case alone, as the position keeps moving while the view plays on.
        if (!editing) EXPECT_EQ(view.Position(), 5);
        EXPECT_EQ(view.Playing(), editing);
        view.Pause();
    }
}

// Loading reports.
enum class Make { CutHeaders, CutMovi, Mjpeg, AudioOnly, NoStreams, Missing, ReleasedThenMissing };

struct LoadCase {
    const char* name;
    Make make;
    bool loads;
    // Independent of `loads`: the audio-only file loads and still tells page 3.
    int status; // status page told, 0 none
    bool hasVideo;
    bool hasAudio;
};

class LoadTest : public ViewTest, public ::testing::WithParamInterface<LoadCase> {};

// A RIFF AVI whose header lists no stream.
QByteArray noStreamAvi()
{
    // RIFF sizes are little-endian, lowest byte first, whatever the byte order of the machine.
    auto le32 = [](uint32_t v) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    // The main AVI header is 56 bytes, all zero here, so the number of streams it gives is 0.
    QByteArray avih = QByteArray("avih") + le32(56) + QByteArray(56, 0);
    // A LIST size counts the four-letter type and the content but not its own 8 bytes: 4 + 64 =
    // 68.
    QByteArray hdrl = QByteArray("LIST") + le32(uint32_t(4 + avih.size())) + "hdrl" + avih;
    QByteArray movi = QByteArray("LIST") + le32(4) + "movi";
    QByteArray body = QByteArray("AVI ") + hdrl + movi;
    // The body is 4 + 76 + 12 = 92 bytes, so the whole file is 100 bytes and its sizes are
    // consistent: what is wrong with it is the lack of streams and not a cut.
    return QByteArray("RIFF") + le32(uint32_t(body.size())) + body;
}

TEST_P(LoadTest, ReportsWhatTheViewShows)
{
    const LoadCase& c = GetParam();
    ClipSpec clipSpec = clip(2, true);
    clipSpec.jumps.clear();
    TViewSource source;
    Tviewdm view;
    view.SetSeekTimeout(10000);
    Recorder seen;
    view.SetObserver(&seen);
    switch (c.make) {
    case Make::CutHeaders:
    case Make::CutMovi: {
        const QString path = write(QStringLiteral("cut.avi"), clipSpec);
        source = dvSource(path, clipSpec);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // 300 bytes ends inside the headers; six tenths keeps them and part of the frames.
        // Multiplying first matters, as 6 / 10 alone is 0 in integers. The file is closed at the
        // end of this block, before the view loads it.
        ASSERT_TRUE(f.resize(c.make == Make::CutHeaders ? 300 : f.size() * 6 / 10));
        break;
    }
    case Make::Mjpeg:
    case Make::AudioOnly: {
        const QString path = dir.filePath(QStringLiteral("other.avi"));
        QStringList args{"-v", "error", "-y"};
        // ffmpeg wants its inputs before the output options, so the picture source and the tone
        // come first, then the codecs, and the path last.
        if (c.make == Make::Mjpeg)
            args << "-f"
                 << "lavfi"
                 << "-i"
                 << "testsrc=size=320x240:rate=25:duration=2";
        args << "-f"
             << "lavfi"
             << "-i"
             << "sine=frequency=440:duration=2";
        if (c.make == Make::Mjpeg)
            args << "-c:v"
                 << "mjpeg";
        args << "-c:a"
             << "pcm_s16le" << path;
        const RunResult r = RunProgram(QStringLiteral("ffmpeg"), args, 60000);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        source.path = path;
        source.hasVideoDescription = c.make == Make::Mjpeg;
        source.hasAudioDescription = true;
        source.framesPerSecond = c.make == Make::Mjpeg ? 25 : 0;
        // Two seconds at 25 frames per second make 50 frames; without video both the rate and the
        // count are 0.
        source.frameCount = c.make == Make::Mjpeg ? 50 : 0;
        break;
    }
    case Make::NoStreams:
        source.path = WriteTestFile(QDir(dir.path()), QStringLiteral("empty.avi"), noStreamAvi());
        break;
    case Make::Missing: source = dvSource(dir.filePath(QStringLiteral("absent.avi")), clipSpec); break;
    case Make::ReleasedThenMissing: {
        const QString path = write(QStringLiteral("good.avi"), clipSpec);
        ASSERT_TRUE(view.LoadFile(dvSource(path, clipSpec)));
        // The view must remember the release: the same absent file then reports STEP_RELEASED
        // where a new view reports STEP_SOURCE.
        view.ReleaseFile();
        EXPECT_FALSE(view.Loaded());
        // Drops what the first load reported, so that the check below sees the failed load alone.
        seen.statuses.clear();
        source = dvSource(dir.filePath(QStringLiteral("absent.avi")), clipSpec);
        break;
    }
    }

    EXPECT_EQ(view.LoadFile(source), c.loads);
    if (c.status)
        EXPECT_EQ(seen.statuses, std::vector<int>{c.status});
    else
        EXPECT_TRUE(seen.statuses.empty());
    EXPECT_EQ(view.Loaded(), c.loads);
    EXPECT_EQ(view.HasVideo(), c.hasVideo);
    EXPECT_EQ(view.HasAudio(), c.hasAudio);
    // The remaining checks seek, which needs a loaded file.
    if (!c.loads) return;
    if (c.hasVideo) {
        EXPECT_GT(view.FramesPerSecond(), 0);
        ASSERT_TRUE(view.SeekFrame(view.LastPosition()));
        EXPECT_EQ(view.Position(), view.LastPosition());
        EXPECT_FALSE(view.CurrentImage().isNull());
        if (c.make == Make::CutMovi) {
            // The source announced 48 frames, so the last position must come from what the cut
            // file still holds: below 47 and above 48 / 3 = 16.
            EXPECT_LT(view.LastPosition(), int64_t(clipSpec.frames) - 1);
            EXPECT_GT(view.LastPosition(), int64_t(clipSpec.frames) / 3);
        }
    } else {
        // Without video: positions in 100-ns units, and a seek does not wait for a frame.
        EXPECT_EQ(view.FramesPerSecond(), 0);
        // The two-second tone is 2e7 units of 100 ns, give or take a tenth of a second.
        EXPECT_NEAR(double(view.LastPosition()), 2e7, 1e6);
        QElapsedTimer t;
        t.start();
        // A seek to one second returns false because there is no frame to show, and it must return
        // well before the seek timeout set above.
        EXPECT_FALSE(view.SeekFrame(10000000));
        EXPECT_LT(t.elapsed(), 2000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadTest,
    ::testing::Values(LoadCase{"cut_inside_headers", Make::CutHeaders, false, Tviewdm::STEP_SPLITTER, false, false},
                      LoadCase{"dv_cut_inside_movi", Make::CutMovi, true, 0, true, true},
                      LoadCase{"mjpeg_with_audio", Make::Mjpeg, true, 0, true, true},
                      LoadCase{"audio_only", Make::AudioOnly, true, 3, false, true},
                      LoadCase{"no_streams", Make::NoStreams, false, 4, false, false},
                      LoadCase{"missing", Make::Missing, false, Tviewdm::STEP_SOURCE, false, false},
                      LoadCase{"released_then_missing", Make::ReleasedThenMissing, false, Tviewdm::STEP_RELEASED, false,
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application is constructed, since Qt picks its platform plugin there.
    // "offscreen" needs no display, and a value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives until main returns, so the event loops and images of the tests have an application
    // throughout.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
