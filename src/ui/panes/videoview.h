// TVueFrame: the video view. The picture of the playback module painted as it comes, the
// position slider above it, the time stamp below, the status page when the video cannot be
// shown, the overlay's position sliders and the corner handle; a 40 ms timer fills the display
// record that the window applies to the information panel. The steps (frames, seconds,
// minutes, start, end, a position) seek the playback module; a step asked while a seek waits
// only moves that seek's target.
#pragma once

#include <QImage>
#include <QWidget>

#include "files/entrypool.h"
#include "media/playback.h"
#include "text/listeners.h"
#include "ui/panes/videoviewlayout.h"

class QLabel;
class QSlider;
class QTimer;

namespace kalvio {

class TLinkEdit;

// `vw`: the picture, scaled to the widget (the view gives it the picture's ratio).
class TVideoWindow : public QWidget {
public:
    explicit TVideoWindow(QWidget* parent);
    // The picture of that position (frames, or 100-ns units), painted at the next paint.
    void SetPicture(const QImage& picture, int64_t position);
    // The picture in 32-bit RGB at its own size (as QImage::convertToFormat gives it).
    const QImage& Picture() const;
    // Each paint of a picture, with its position.
    TListeners<int64_t> OnPainted;
    // A click on the picture, where it was; the mouse moved with the button held; released.
    TListeners<QPoint> OnClicked;
    TListeners<QPoint> OnDragged;
    TListeners<QPoint> OnReleased;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage source_;          // as given
    mutable QImage picture_; // source_ in 32-bit RGB, made when asked
    mutable bool converted_ = false;
    QImage shown_; // source_ in 32-bit RGB at the size painted
    bool shownCurrent_ = false;
    int64_t position_ = -1;
};

class TVueFrame : public QWidget, public IViewObserver {
public:
    explicit TVueFrame(QWidget* parent = nullptr);
    ~TVueFrame() override;

    // The playback module shown (not owned; it outlives the view's use of it).
    void SetPlayback(Tviewdm* playback);
    // The displayed file (null: none, the view keeps its page with the picture hidden).
    void SetEntry(const TFichierPtr& entry);
    const TFichierPtr& Entry() const { return entry_; }

    // The display record of the position shown, filled by the timer and by every step.
    TListeners<const TUpdateInfo&> OnUpdateInfo;
    // The playback module plays (true) or pauses.
    TListeners<bool> OnPlayState;
    void Tick();

    // Steps in the play range (frames with a known rate, else 100-ns units).
    void StepFrames(int64_t frames);
    void StepSeconds(int seconds);
    void StepMinutes(int minutes);
    void ToStart();
    void ToEnd();
    void ToPosition(int64_t position);
    // Whether a seek is waiting for its picture.
    bool Seeking() const { return seeking_; }

    // In full screen the picture fills the screen's largest rectangle of its ratio, alone.
    void SetFullScreen(bool on);
    bool FullScreen() const { return fullScreen_; }

    // Overlay editing: the time stamp hidden, the overlay's sliders shown, and the overlay follows
    // a drag on the picture (the video plays during the drag, then takes back its state).
    void SetOverlayEditing(bool on);
    bool OverlayEditing() const { return overlayEditing_; }
    // The overlay's position on the sliders: x across, 1000 − y down (thousandths).
    void ShowOverlayPosition(int x, int y);
    // The user moved the overlay (sliders or drag), in thousandths of the picture.
    TListeners<int, int> OnOverlayMoved;
    // A click on the corner handle (Shape1).
    TListeners<> OnCornerClicked;

    // The status page kind shown (0: the video).
    int StatusKind() const { return statusKind_; }
    QImage Picture() const;
    TVideoWindow& Window() { return *picture_; }
    // What the slider's release does: seek to the value's position.
    void SliderReleased(int value);

    // IViewObserver (the playback module's notices).
    void ShowVideo() override;
    void ShowStatus(int kind) override;
    void SetSlider(int value) override;
    void Notice(int code, int param) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayOut();
    void Apply(const TUpdateInfo& info);
    void SeekTo(int64_t position);
    void Step(int64_t framesKnown, int64_t hnsUnknown);
    void DragOverlay(QPoint at);
    // While an overlay slider or a drag holds the video: played muted (slider) or as it is (drag);
    // afterwards the sound and the paused state come back.
    void HoldPlaying(bool mute);
    void ReleasePlaying();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Tviewdm* playback_ = nullptr;
    TFichierPtr entry_;
    QWidget* backdrop_;     // Panel1
    TVideoWindow* picture_; // vw
    TLinkEdit* status_;     // rxVue
    QSlider* slider_;       // tb
    QLabel* timeStamp_;     // labTimeStamp
    QSlider* overlayX_;     // incrustHorz
    QSlider* overlayY_;     // incrustVert
    QLabel* corner_;        // Shape1
    QTimer* timer_;         // timer1
    int statusKind_ = 0;
    bool seeking_ = false;
    bool hasPending_ = false;
    bool fullScreen_ = false;
    bool overlayEditing_ = false;
    bool holding_ = false; // an overlay slider or a drag plays the video
    bool wasPlaying_ = false;
    bool heldMuted_ = false;
    TConnections connections_;
    int64_t pending_ = 0;
};

} // namespace kalvio
