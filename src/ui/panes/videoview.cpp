// TVueFrame and its picture, TVideoWindow.
#include "ui/panes/videoview.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "files/fileentry.h"
#include "files/settings.h"
#include "framework/linkedit.h"
#include "ui/panes/rgb32picture.h"

namespace kalvio {

// Shows a video's pictures with a slider, a time stamp, status pages and sliders that place an
// overlay. The playback object hands pictures to the video window, which stores the latest and
// converts it when painting. A timer runs Tick, which reads the playback state, updates the slider
// and time stamp and passes the same values to OnUpdateInfo. Steps and jumps go through SeekTo,
// which does nothing until SetPlayback has supplied a loaded playback. The status kind, full
// screen and overlay editing together decide which controls are visible, so the methods that
// change them repeat parts of the same conditions.
TVideoWindow::TVideoWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("vw"));
    // Qt no longer erases the background, so paintEvent has to cover the whole widget, with black
    // or with a picture of its full size.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TVideoWindow::SetPicture(const QImage& picture, int64_t position)
{
    // Kept as it comes: the paint converts it, at the size painted, into the window system's
    // own pixel format, which the painter then copies as it is.
    source_ = picture;
    // Two conversions hang on the source: one at its own size for Picture, one at the painted
    // size. Both become stale here.
    converted_ = shownCurrent_ = false;
    position_ = position;
    // Qt merges update requests, so pictures that come faster than the painting are replaced by
    // the newest.
    update();
}

// Converts on the first request after a new picture, then returns the stored result. The reference
// shows the next picture once that one is converted; a caller that keeps a copy keeps its pixels,
// since ToRgb32 allocates anew when the image is shared.
const QImage& TVideoWindow::Picture() const
{
    if (!converted_) {
        ToRgb32(source_, picture_, source_.size());
        converted_ = true;
    }
    return picture_;
}

void TVideoWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (source_.isNull()) return painter.fillRect(rect(), Qt::black);
    const qreal ratio = devicePixelRatioF();
    // The size in device pixels: a widget of 400 by 300 at a ratio of 1.5 needs a picture of 600
    // by 450.
    const QSize size = (QSizeF(this->size()) * ratio).toSize();
    // Repainting the same picture at the same size skips the conversion and just copies.
    if (!shownCurrent_ || shown_.size() != size) {
        ToRgb32(source_, shown_, size);
        // Makes the painter treat those 600 by 450 pixels as 400 by 300 units, so it does not
        // scale them again.
        shown_.setDevicePixelRatio(ratio);
        shownCurrent_ = true;
    }
    painter.drawImage(QPointF(0, 0), shown_);
    // Reports the position that came with this picture; the black page returns earlier and reports
    // nothing.
    OnPainted(position_);
}

void TVideoWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) OnClicked(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void TVideoWindow::mouseMoveEvent(QMouseEvent* event)
{
    // In a move event button() is empty, so the held buttons are tested instead.
    if (event->buttons() & Qt::LeftButton) OnDragged(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void TVideoWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) OnReleased(event->position().toPoint());
    QWidget::mouseReleaseEvent(event);
}

TVueFrame::TVueFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VueFrame"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    setPalette(black);

    backdrop_ = new QWidget(this);
    backdrop_->setObjectName(QStringLiteral("Panel1"));
    // The picture is a child of the backdrop, so its geometry is relative to it and starts at 0,
    // 0.
    picture_ = new TVideoWindow(backdrop_);
    status_ = new TLinkEdit(this);
    status_->setObjectName(QStringLiteral("rxVue"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setTextInteractionFlags(Qt::NoTextInteraction);
    status_->setFocusPolicy(Qt::NoFocus);
    status_->hide();
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("tb"));
    // The slider counts thousandths of the playback range, not frames; SliderReleased converts
    // them.
    slider_->setRange(0, 1000);
    slider_->setToolTip(
        QStringLiteral("Curseur pour circuler dans la vidéo.\r\nOn peut aussi utiliser toutes les touches "
                       "flèches du clavier\r\nainsi que F8 et F9 pour changer de scène."));
    // Focus meant for the slider goes to the view, so the arrow keys reach the view rather than
    // move the slider.
    slider_->setFocusProxy(this);
    timeStamp_ = new QLabel(this);
    timeStamp_->setObjectName(QStringLiteral("labTimeStamp"));
    timeStamp_->setAlignment(Qt::AlignCenter);
    overlayX_ = new QSlider(Qt::Horizontal, this);
    overlayX_->setObjectName(QStringLiteral("incrustHorz"));
    overlayY_ = new QSlider(Qt::Vertical, this);
    overlayY_->setObjectName(QStringLiteral("incrustVert"));
    for (QSlider* s : {overlayX_, overlayY_}) {
        s->setRange(0, 1000);
        s->setPageStep(100);
        s->hide();
    }
    corner_ = new QLabel(this);
    corner_->setObjectName(QStringLiteral("Shape1"));
    corner_->setFixedSize(8, 8);
    corner_->setAutoFillBackground(true);
    corner_->setStyleSheet(QStringLiteral("background-color: white;"));
    corner_->setCursor(Qt::PointingHandCursor);
    corner_->setToolTip(
        QStringLiteral("Cliquez sur ce coin pour faire apparaître ou disparaitre\r\nles curseurs de position "
                       "de l'incrustation."));
    corner_->hide();
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("timer1"));
    // 40 ms gives 25 updates a second.
    timer_->setInterval(40);
    connect(timer_, &QTimer::timeout, this, [this] { Tick(); });

    // Pressing the slider stops the timer; releasing it seeks to where it was left.
    connect(slider_, &QSlider::sliderPressed, timer_, &QTimer::stop);
    connect(slider_, &QSlider::sliderReleased, this, [this] { SliderReleased(slider_->value()); });

    // The overlay's sliders and a drag on the picture move the overlay while it is edited.
    connect(overlayX_, &QSlider::valueChanged, this, [this](int x) { OnOverlayMoved(x, 1000 - overlayY_->value()); });
    // A vertical slider has its maximum at the top while the overlay's y grows downwards, hence
    // 1000 - y: the slider at 1000 means y = 0.
    connect(overlayY_, &QSlider::valueChanged, this, [this](int y) { OnOverlayMoved(overlayX_->value(), 1000 - y); });
    for (QSlider* s : {overlayX_, overlayY_}) {
        connect(s, &QSlider::sliderPressed, this, [this] { HoldPlaying(true); });
        connect(s, &QSlider::sliderReleased, this, [this] { ReleasePlaying(); });
    }
    connections_.push_back(picture_->OnClicked.Connect([this](QPoint at) {
        if (!overlayEditing_) return;
        HoldPlaying(false);
        DragOverlay(at);
    }));
    connections_.push_back(picture_->OnDragged.Connect([this](QPoint at) {
        if (overlayEditing_) DragOverlay(at);
    }));
    // Not tied to overlay editing, unlike the two above: ReleasePlaying does nothing when no hold
    // is active, and a hold must end even if editing stopped during the drag.
    connections_.push_back(picture_->OnReleased.Connect([this](QPoint) { ReleasePlaying(); }));
    corner_->installEventFilter(this);
    ShowStatus(0);
}

bool TVueFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == corner_ && event->type() == QEvent::MouseButtonRelease) OnCornerClicked();
    return QWidget::eventFilter(watched, event);
}

// ---- the overlay's editing -------------------------------------------------------------------

void TVueFrame::SetOverlayEditing(bool on)
{
    overlayEditing_ = on;
    overlayX_->setVisible(on && !fullScreen_);
    overlayY_->setVisible(on && !fullScreen_);
    if (on) {
        overlayX_->raise();
        overlayY_->raise();
    }
    timeStamp_->setVisible(!on && !fullScreen_ && statusKind_ == 0);
    // Editing may end in the middle of a drag; a video started for that drag is paused again here.
    if (!on) ReleasePlaying();
}

// Signals are blocked so that showing a position does not come back as OnOverlayMoved. The
// vertical value is mirrored as in the constructor's connections.
void TVueFrame::ShowOverlayPosition(int x, int y)
{
    const QSignalBlocker quietX(overlayX_), quietY(overlayY_);
    overlayX_->setValue(x);
    overlayY_->setValue(1000 - y);
}

// Turns a point on the picture into thousandths of its size: x = 100 on a width of 400 gives 250.
// Points dragged outside are clamped to the edge, and an empty picture is refused because it would
// divide by zero.
void TVueFrame::DragOverlay(QPoint at)
{
    const int w = picture_->width(), h = picture_->height();
    if (w <= 0 || h <= 0) return;
    OnOverlayMoved(std::clamp(at.x(), 0, w) * 1000 / w, std::clamp(at.y(), 0, h) * 1000 / h);
}

// Lets a paused video run while the overlay is being moved; ReleasePlaying restores the pause. A
// second call during a hold is ignored, so the state remembered stays the one from before the
// gesture.
void TVueFrame::HoldPlaying(bool mute)
{
    if (holding_ || !playback_ || !playback_->Loaded()) return;
    holding_ = true;
    wasPlaying_ = playback_->Playing();
    // A video that was already playing keeps its sound.
    heldMuted_ = mute && !wasPlaying_;
    if (wasPlaying_) return;
    // Muted before starting, so that no sound gets out first.
    if (heldMuted_) playback_->SetMute(true);
    playback_->Play();
}

void TVueFrame::ReleasePlaying()
{
    if (!holding_) return;
    // Cleared before the playback is tested, so a file unloaded during the gesture does not leave
    // the hold on and block the next one.
    holding_ = false;
    if (!playback_ || !playback_->Loaded()) return;
    // Goes back to the user's setting, which may itself be muted.
    if (heldMuted_) playback_->SetMute(Settings().Muted());
    if (!wasPlaying_) playback_->Pause();
}

void TVueFrame::SliderReleased(int value)
{
    if (playback_ && playback_->Loaded()) SeekTo(SliderPosition(value, playback_->RangeStart(), playback_->RangeEnd()));
    // Pressing the slider stopped the timer, so it restarts here even when nothing is loaded to
    // seek in.
    if (entry_) timer_->start();
}

// The playback object is not deleted here and may live on, so its links to this view are cut. It
// must still exist at this point.
TVueFrame::~TVueFrame()
{
    if (playback_) {
        playback_->SetObserver(nullptr);
        playback_->SetFrameCallback(nullptr);
    }
}

void TVueFrame::SetPlayback(Tviewdm* playback)
{
    if (playback_ == playback) return;
    playback_ = playback;
    if (!playback_) return;
    // Play-state changes now arrive through Notice.
    playback_->SetObserver(this);
    // The streaming thread hands each picture over; the view paints the latest. A still frame
    // comes on this thread, within the seek: painted at once.
    QPointer<TVideoWindow> window = picture_;
    playback_->SetFrameCallback([window](const QImage& picture, int64_t position) {
        if (window && QThread::currentThread() == window->thread()) {
            window->SetPicture(picture, position);
            window->repaint();
            return;
        }
        // Queued to the window's own thread, because widgets may be touched on the GUI thread
        // only. The picture is captured by value and so stays valid until the call runs.
        QMetaObject::invokeMethod(
            window,
            [window, picture, position] {
                if (window) window->SetPicture(picture, position);
            },
            Qt::QueuedConnection);
    });
}

// Does not choose a page: ShowVideo or ShowStatus follows for that. It has to come before
// ShowStatus, which needs the entry to build a page.
void TVueFrame::SetEntry(const TFichierPtr& entry)
{
    entry_ = entry;
    if (!entry_) {
        timer_->stop();
        backdrop_->hide();
        corner_->hide();
        return;
    }
    // The layout depends on the entry's picture size, so a new entry needs a new one even if the
    // view has not been resized.
    LayOut();
    timer_->start();
}

QImage TVueFrame::Picture() const { return picture_->Picture(); }

// ---- pages ---------------------------------------------------------------------------------

void TVueFrame::ShowVideo()
{
    statusKind_ = 0;
    status_->hide();
    backdrop_->show();
    // A status page may have hidden the picture itself, not just covered it.
    picture_->show();
    corner_->setVisible(entry_ != nullptr && !fullScreen_);
    slider_->setVisible(!fullScreen_);
    timeStamp_->setVisible(!fullScreen_ && !overlayEditing_);
    if (entry_) timer_->start();
}

// Zero or less takes the page away but does not bring the video's controls back; ShowVideo does
// that. The kind is stored even when there is no entry to describe.
void TVueFrame::ShowStatus(int kind)
{
    statusKind_ = kind;
    if (kind <= 0) {
        status_->hide();
        return;
    }
    const auto* avi = dynamic_cast<const TaviFichier*>(entry_.get());
    if (!avi) return;
    status_->SetRichText(StatusPageMarkup(kind, avi->FullPath(), avi->Codec()));
    // Some pages lie over the playback and leave the picture and slider in view; the others hide
    // them.
    const bool over = StatusPageOverPlayback(kind);
    picture_->setVisible(over);
    if (over) picture_->lower();
    corner_->hide();
    backdrop_->show();
    slider_->setVisible(over);
    timeStamp_->setVisible(over);
    status_->show();
    status_->raise();
    LayOut();
}

void TVueFrame::SetSlider(int value)
{
    // The handle is left alone while the user holds it.
    if (!slider_->isSliderDown()) slider_->setValue(value);
}

void TVueFrame::Notice(int code, int param)
{
    if (code == Tviewdm::NOTICE_PLAYSTATE) OnPlayState(param != 0);
}

// ---- layout --------------------------------------------------------------------------------

void TVueFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

// Hides the controls in full screen and, on return, brings back those that the page and the
// overlay editing allow. These conditions must stay in step with ShowVideo and SetOverlayEditing.
void TVueFrame::SetFullScreen(bool on)
{
    fullScreen_ = on;
    slider_->setVisible(!on && statusKind_ == 0);
    timeStamp_->setVisible(!on && statusKind_ == 0 && !overlayEditing_);
    corner_->setVisible(!on && statusKind_ == 0 && entry_);
    overlayX_->setVisible(!on && overlayEditing_);
    overlayY_->setVisible(!on && overlayEditing_);
    // Comes after the flag is set, since the layout branches on it.
    LayOut();
}

void TVueFrame::LayOut()
{
    if (fullScreen_) {
        const auto* avi = dynamic_cast<const TaviFichier*>(entry_.get());
        const QSize picture = avi ? QSize(avi->Width(), avi->Height()) : size();
        // The largest size of the same proportions that fits: 720 by 576 on a 1920 by 1080 view
        // gives 1350 by 1080, placed 285 pixels from the left. Without a picture size the whole
        // view is used.
        const QSize fitted = picture.isEmpty() ? size() : picture.scaled(size(), Qt::KeepAspectRatio);
        const QRect r(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        backdrop_->setGeometry(r);
        picture_->setGeometry(0, 0, r.width(), r.height());
        return;
    }
    QFont font = timeStamp_->font();
    font.setPointSize(TimeStampFontSize(width()));
    timeStamp_->setFont(font);
    // Measured before the layout, which has to reserve this height.
    const int stampHeight = QFontMetrics(font).height() + 4;
    QSize pictureSize;
    if (const auto* avi = dynamic_cast<const TaviFichier*>(entry_.get()))
        pictureSize = QSize(avi->Width(), avi->Height());
    if (pictureSize.isEmpty()) pictureSize = status_->size();
    const TVideoViewLayout l = LayOutVideoView(size(), pictureSize, stampHeight);
    backdrop_->setGeometry(l.picture);
    picture_->setGeometry(0, 0, l.picture.width(), l.picture.height());
    // The page is at most 420 by 260 and centred: in a box of 800 by 600 it starts 190 pixels
    // across and 170 down.
    const QSize page(std::min(l.box.width(), 420), std::min(l.box.height(), 260));
    status_->setGeometry(
        QRect(QPoint(l.box.x() + (l.box.width() - page.width()) / 2, l.box.y() + (l.box.height() - page.height()) / 2),
              page));
    slider_->setGeometry(l.slider.x(), l.slider.y(), l.slider.width(), 26);
    timeStamp_->setGeometry(0, l.timeStampTop, width(), stampHeight);
    overlayX_->setGeometry(l.horizontalOverlay.x(), l.horizontalOverlay.y(), l.horizontalOverlay.width(), 20);
    overlayY_->setGeometry(l.verticalOverlay.x(), l.verticalOverlay.y(), 20, l.verticalOverlay.height());
    corner_->move(l.corner);
    // Kept above its siblings, or the picture could cover it and take its clicks.
    corner_->raise();
}

// ---- the timer and the steps -----------------------------------------------------------------

void TVueFrame::Tick()
{
    if (!entry_ || !playback_ || !playback_->Loaded()) return;
    const auto* avi = dynamic_cast<const TaviFichier*>(entry_.get());
    if (!avi) return;
    TShownFile file;
    file.dvType1 = avi->IsDV() && avi->DVType() == 1;
    file.pictureText = avi->PictureText();
    file.aspectText = avi->AspectText();
    file.framesPerSecond = playback_->FramesPerSecond();
    TDVFrameInfo record;
    const bool hasRecord = playback_->CurrentRecord(record);
    // A frame may have no record; a null pointer then tells FillUpdateInfo so.
    const TUpdateInfo info =
        FillUpdateInfo(hasRecord ? &record : nullptr, file, playback_->Position(), playback_->RangeStart(),
                       playback_->RangeEnd(), Settings().FormatAfficherDatecode());
    Apply(info);
    OnUpdateInfo(info);
}

void TVueFrame::Apply(const TUpdateInfo& info)
{
    // A negative value means the slider stays where it is. The time stamp is updated in either
    // case.
    if (info.slider >= 0 && !slider_->isSliderDown()) {
        const QSignalBlocker quiet(slider_); // setting the slider from here does not seek
        slider_->setValue(info.slider);
    }
    timeStamp_->setText(info.timeStamp);
}

void TVueFrame::SeekTo(int64_t position)
{
    if (!playback_ || !playback_->Loaded()) return;
    // A seek waiting for its picture takes the newest target instead of nesting another wait.
    if (seeking_) {
        pending_ = position;
        hasPending_ = true;
        return;
    }
    seeking_ = true;
    playback_->SeekFrame(position);
    // The flag is cleared before each seek so that a target arriving during it is noticed. Targets
    // overwrite one another: 110, 120 and 130 requested during a seek to 100 lead to one more
    // seek, to 130.
    while (hasPending_) {
        hasPending_ = false;
        playback_->SeekFrame(pending_);
    }
    seeking_ = false;
    // Refreshes the slider and time stamp at once; the timer may be stopped, as after a slider
    // drag.
    Tick();
}

// Adds a delta to the position (or to the target of the seek still waiting), kept in the range.
void TVueFrame::Step(int64_t framesKnown, int64_t hnsUnknown)
{
    if (!playback_ || !playback_->Loaded()) return;
    // Starting from the waiting target lets repeated steps add up: with 110 waiting, a step of 10
    // aims at 120 even if the playback still stands at 100.
    const int64_t base = seeking_ && hasPending_ ? pending_ : playback_->Position();
    // Positions count frames when the frame rate is known, otherwise units of 100 ns, so callers
    // give the delta in both.
    const int64_t delta = playback_->FramesPerSecond() > 0 ? framesKnown : hnsUnknown;
    SeekTo(std::clamp(base + delta, playback_->RangeStart(), playback_->RangeEnd()));
}

// Without a frame rate a frame counts as 400,000 units of 100 ns, or 40 ms.
void TVueFrame::StepFrames(int64_t frames) { Step(frames, frames * 400'000); }

void TVueFrame::StepSeconds(int seconds)
{
    const double fps = playback_ ? playback_->FramesPerSecond() : 0;
    // The rate is rounded to whole frames first, so 29.97 steps 30 frames a second.
    Step(int64_t(std::llround(fps)) * seconds, int64_t(seconds) * 10'000'000);
}

void TVueFrame::StepMinutes(int minutes)
{
    const double fps = playback_ ? playback_->FramesPerSecond() : 0;
    // Rounded after multiplying by 60, which keeps the fraction: 29.97 gives 1798 frames a minute,
    // not 1800.
    Step(int64_t(std::llround(fps * 60)) * minutes, int64_t(minutes) * 600'000'000);
}

void TVueFrame::ToStart()
{
    if (playback_ && playback_->Loaded()) SeekTo(playback_->RangeStart());
}

void TVueFrame::ToEnd()
{
    if (playback_ && playback_->Loaded()) SeekTo(playback_->RangeEnd());
}

// The position is passed on as given, not clamped to the range as in Step.
void TVueFrame::ToPosition(int64_t position)
{
    if (playback_ && playback_->Loaded()) SeekTo(position);
}

} // namespace kalvio
