#include "commands/scenepreparer.h"

#include <cstring>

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
    // The picture is first made 32-bit, row by row, so the smooth scaling reads it as it is:
    // given a 24-bit picture, QImage converts the whole of it on Qt's own thread pool first,
    // and the small scaled picture is what gets converted to the bitmap's BGR.
    QImage wide(picture.size(), QImage::Format_RGB32);
    if (picture.format() == QImage::Format_BGR888) {
        for (int y = 0; y < picture.height(); ++y) {
            const uchar* in = picture.constScanLine(y);
            auto* out = reinterpret_cast<QRgb*>(wide.scanLine(y));
            for (int x = 0; x < picture.width(); ++x, in += 3) out[x] = qRgb(in[2], in[1], in[0]);
        }
    } else {
        wide = picture.convertToFormat(QImage::Format_RGB32);
    }
    const QImage small = wide.scaled(thumb.Width, thumb.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_BGR888);
    const int32_t stride = thumb.Stride();
    if (thumb.Bits.size() < qsizetype(stride) * thumb.Height) thumb.Create(thumb.Width, thumb.Height);
    // A bottom-up bitmap: the picture's last row comes first.
    for (int y = 0; y < thumb.Height; ++y)
        std::memcpy(thumb.Bits.data() + qsizetype(thumb.Height - 1 - y) * stride, small.constScanLine(y),
                    size_t(thumb.Width) * 3);
}

TScenePreparer::TScenePreparer(Tviewdm& view, TRunner runner)
    : view_(view), runner_(std::move(runner)), context_(std::make_unique<QObject>())
{
    SetPrepareHook([this](TSceneClass& scene) { Prepare(scene); });
}

TScenePreparer::~TScenePreparer()
{
    SetPrepareHook(nullptr);
}

void TScenePreparer::OnViewThread(const std::function<void()>& work)
{
    if (QThread::currentThread() == context_->thread())
        work();
    else if (runner_)
        runner_(work);
    else
        QMetaObject::invokeMethod(context_.get(), work, Qt::BlockingQueuedConnection);
}

void TScenePreparer::Prepare(TSceneClass& scene)
{
    OnViewThread([this, &scene] { PrepareHere(scene); });
}

void TScenePreparer::PrepareHere(TSceneClass& scene)
{
    const double fps = view_.FramesPerSecond();
    view_.SeekFrame(scene.StartFrame);

    TDVFrameInfo record;
    const bool hasRecord = view_.CurrentRecord(record);
    if (hasRecord && record.dateValid) {
        scene.Datecode = record.dateTime;
        scene.DatecodeText =
            FormatDateTimeOr(Settings().FormatAfficherDatecode(), record.dateTime, QStringLiteral("N/A"));
    } else {
        scene.DatecodeText = QStringLiteral("N/A");
    }
    scene.TimecodeText = hasRecord && record.timecodeValid
                           ? SceneTimecodeText(int8_t(record.timecode.hours), record.timecode.minutes,
                                               record.timecode.seconds, record.timecode.frames)
                           : QStringLiteral("N/A");
    scene.ComputeStartEndTexts(fps);

    if (scene.ThumbnailOffset != 0) view_.SeekFrame(int64_t(scene.StartFrame) + scene.ThumbnailOffset);

    DrawThumbnail(scene.Thumbnail, view_.CurrentImage());
    scene.Prepared = true;
}

} // namespace kalvio
