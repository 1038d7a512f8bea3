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

    // The picture shown, stretched over the whole thumbnail (a bottom-up BGR bitmap).
    TThumbnail& thumb = scene.Thumbnail;
    const QImage shown = view_.CurrentImage();
    if (thumb.Width > 0 && thumb.Height > 0 && !shown.isNull()) {
        const QImage small = shown.convertToFormat(QImage::Format_BGR888)
                                 .scaled(thumb.Width, thumb.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const int32_t stride = thumb.Stride();
        if (thumb.Bits.size() < qsizetype(stride) * thumb.Height) thumb.Create(thumb.Width, thumb.Height);
        for (int y = 0; y < thumb.Height; ++y)
            std::memcpy(thumb.Bits.data() + qsizetype(thumb.Height - 1 - y) * stride, small.constScanLine(y),
                        size_t(thumb.Width) * 3);
    }
    scene.Prepared = true;
}

} // namespace kalvio
