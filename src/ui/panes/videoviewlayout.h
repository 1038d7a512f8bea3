// What the video view computes, without any widget: where the picture, the slider, the time
// stamp, the overlay sliders and the corner go for a view and a picture size; the time stamp's
// font size and text; the slider's value for a position and the position for a value; the
// status page shown when the video cannot be.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

namespace kalvio {

struct TDVFrameInfo;

struct TVideoViewLayout {
    QRect box;     // where the picture may go
    QRect picture; // the picture, its ratio kept, centred in the box
    QRect slider;  // the position slider above the picture (its top, left and width)
    int timeStampTop = 0;
    QRect horizontalOverlay, verticalOverlay; // the overlay sliders (their own thickness aside)
    QPoint corner;                            // the corner handle's top left
};

// `view` the view's size, `picture` the video's picture size (a null size: the status page's),
// `timeStampHeight` the time stamp's height.
TVideoViewLayout LayOutVideoView(QSize view, QSize picture, int timeStampHeight);

// The time stamp's font size for a view that wide: 10 up to 500 pixels, else width div 48.
int TimeStampFontSize(int viewWidth);
// "h:mm:ss:ff" of a frame number with a known rate; "h:mm:ss:mmm" of 100-ns units without one.
QString TimeStampText(int64_t position, double framesPerSecond);

// The display record the view's timer fills forty times a second and the window applies: the
// information panel's datecode, timecode, audio and picture labels, the slider, the time stamp.
struct TUpdateInfo {
    QString datecode, timecode;
    int slider = -1; // none when the position could not be read
    QString timeStamp, audio1, audio2, picture;
};

// What the record holds for the frame shown (`frame` null when the detector saw none) of the
// displayed file, at `position` of the play range, the datecode in `datecodeFormat`.
struct TShownFile {
    bool dvType1 = false;
    QString pictureText, aspectText; // the entry's ("720 x 576 (Pal", " 4x3)")
    double framesPerSecond = 0;
};
TUpdateInfo FillUpdateInfo(const TDVFrameInfo* frame, const TShownFile& file, int64_t position, int64_t rangeStart,
                           int64_t rangeStop, const QString& datecodeFormat);

// The slider (0 … 1000) for a position of the play range, and the position of a slider value.
int SliderValue(int64_t position, int64_t rangeStart, int64_t rangeStop);
int64_t SliderPosition(int value, int64_t rangeStart, int64_t rangeStop);

// The scene steps: the first scene start after `position` (else `end`), the last one before it
// (else 0).
int64_t NextSceneStart(const std::vector<int64_t>& starts, int64_t position, int64_t end);
int64_t PreviousSceneStart(const std::vector<int64_t>& starts, int64_t position);

// The status page of that kind (1 … 9) for a file and its codec, in the markup of the view's
// text control.
QString StatusPageMarkup(int kind, const QString& path, const QString& codec);
// Kinds 3 and 6 are shown over the playing audio, the others instead of the picture.
bool StatusPageOverPlayback(int kind);

} // namespace kalvio
