/*
 * Fills a scene's texts and thumbnail by moving the playback view to the scene's frames and
 * reading what it shows. The constructor installs a hook that leads to Prepare, which passes the
 * work to the view's thread and waits for it. PrepareHere then seeks, reads the record, writes the
 * texts, seeks again if the picture frame differs, and draws. The view's position is shared state
 * and is left on the last frame sought.
 */
#include "commands/scenepreparer.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include "files/settings.h"
#include "media/playback.h"
#include "scenes/sceneclass.h"
#include "text/dateformat.h"

namespace kalvio {

QString SceneTimecodeText(int8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames)
{
    return QString::asprintf("%.2d.%.2d.%.2d.%.2d", int(hours), int(minutes), int(seconds), int(frames));
}

void DrawThumbnail(TThumbnail& thumb, const QImage& picture)
{
    if (thumb.Width <= 0 || thumb.Height <= 0 || picture.isNull()) return;
    // Each pixel of the thumbnail is the mean of the picture's pixels it covers. Done here rather
    // than by QImage's smooth scaling, which cuts any picture the size of a frame into bands run
    // on Qt's thread pool, waking it for every scene.
    const QImage bgr =
        picture.format() == QImage::Format_BGR888 ? picture : picture.convertToFormat(QImage::Format_BGR888);
    const int sw = bgr.width(), sh = bgr.height(), dw = thumb.Width, dh = thumb.Height;
    const int32_t stride = thumb.Stride();
    // The buffer is created only when too small, so a larger one already there is reused.
    if (thumb.Bits.size() < qsizetype(stride) * dh) thumb.Create(dw, dh);
    // Gives the first source pixel of thumbnail pixel i. From 720 columns to 160, pixel 0 covers
    // columns 0 to 3 and pixel 1 columns 4 to 8; each span ends where the next begins, so
    // shrinking skips no column and counts none twice.
    const auto first = [](int i, int from, int to) { return int(int64_t(i) * from / to); };
    std::vector<uint64_t> sums(size_t(dw) * 3);
    for (int dy = 0; dy < dh; ++dy) {
        // At least one row is taken: when the thumbnail is taller than the picture the span could
        // be empty, and the mean would divide by zero.
        const int y0 = first(dy, sh, dh), y1 = std::max(y0 + 1, first(dy + 1, sh, dh));
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = y0; y < y1; ++y) {
            const uchar* row = bgr.constScanLine(y);
            for (int dx = 0; dx < dw; ++dx) {
                const int x0 = first(dx, sw, dw), x1 = std::max(x0 + 1, first(dx + 1, sw, dw));
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 3; ++c) sums[size_t(dx) * 3 + c] += row[x * 3 + c];
            }
        }
        // A bottom-up bitmap: the picture's last row comes first.
        auto* out = reinterpret_cast<uchar*>(thumb.Bits.data()) + qsizetype(dh - 1 - dy) * stride;
        for (int dx = 0; dx < dw; ++dx) {
            const int x0 = first(dx, sw, dw), x1 = std::max(x0 + 1, first(dx + 1, sw, dw));
            // The spans must be computed as in the summing loop, or the count would not match the
            // sum. Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 3, not 2.
            const uint64_t n = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            for (int c = 0; c < 3; ++c) out[dx * 3 + c] = uchar((sums[size_t(dx) * 3 + c] + n / 2) / n);
        }
    }
}

// context_ is created here so that it belongs to the constructing thread; OnViewThread takes that
// thread as the view's.
TScenePreparer::TScenePreparer(Tviewdm& view, TRunner runner)
    : view_(view), runner_(std::move(runner)), context_(std::make_unique<QObject>())
{
    SetPrepareHook([this](TSceneClass& scene) { Prepare(scene); });
}

// The hook holds a pointer to this object, so it must not outlive it.
TScenePreparer::~TScenePreparer() { SetPrepareHook(nullptr); }

void TScenePreparer::OnViewThread(const std::function<void()>& work)
{
    // Work already on the right thread runs directly: a blocking queued call to one's own thread
    // would deadlock.
    if (QThread::currentThread() == context_->thread())
        work();
    else if (runner_)
        runner_(work);
    else
        QMetaObject::invokeMethod(context_.get(), work, Qt::BlockingQueuedConnection);
}

void TScenePreparer::Prepare(TSceneClass& scene)
{
    // Capturing the scene by reference relies on OnViewThread returning only once the work is
    // done.
    OnViewThread([this, &scene] { PrepareHere(scene); });
}

void TScenePreparer::PrepareHere(TSceneClass& scene)
{
    const double fps = view_.FramesPerSecond();
    // The record read below is that of the frame shown, so this seek must come first.
    view_.SeekFrame(scene.StartFrame);

    TDVFrameInfo record;
    const bool hasRecord = view_.CurrentRecord(record);
    if (hasRecord && record.dateValid) {
        scene.Datecode = record.dateTime;
        scene.DatecodeText =
            FormatDateTimeOr(Settings().FormatAfficherDatecode(), record.dateTime, QStringLiteral("N/A"));
    } else {
        // Only the text is set here; Datecode keeps the value it had.
        scene.DatecodeText = QStringLiteral("N/A");
    }
    scene.TimecodeText = hasRecord && record.timecodeValid
                             ? SceneTimecodeText(int8_t(record.timecode.hours), record.timecode.minutes,
                                                 record.timecode.seconds, record.timecode.frames)
                             : QStringLiteral("N/A");
    scene.ComputeStartEndTexts(fps);

    // Done after the texts, which describe the start frame and not the picture frame.
    if (scene.ThumbnailOffset != 0) view_.SeekFrame(int64_t(scene.StartFrame) + scene.ThumbnailOffset);

    DrawThumbnail(scene.Thumbnail, view_.CurrentImage());
    // Set even when the record or the image was missing; the scene then has "N/A" texts or an
    // undrawn thumbnail.
    scene.Prepared = true;
}

} // namespace kalvio
