/*
 * Puts the datecode lines on video frames, either BGR pictures or planar YUV ones, and keeps a
 * still picture of the BGR path. For each frame, textShown decides under the lock whether the text
 * appears, linesFor makes the strings and placeLocked positions them. The BGR path then paints on
 * a private surface and copies the result out. The planar path renders the text once into a
 * sprite, reuses it while its look stays the same, and blends it straight into the planes.
 * Settings, countdown, surface and stills share one lock; Start must come before the first frame,
 * because it sets the size that both paths test.
 */
#include "analysis/overlay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <QFontMetrics>
#include <QPainter>

#include "analysis/displaysettings.h"
#include "analysis/deinterlacer.h"
#include "text/timeunits.h"

namespace kalvio {

namespace {

// Points to pixels at 96 dots per inch; at least one pixel.
int pointsToPixels(int size)
{
    // The sign only marks a size as automatic, so it is dropped here: -21 gives 21 × 96 / 72 = 28
    // pixels, the same as 21.
    const int points = size < 0 ? -size : size;
    return std::max(1, int(std::lround(points * 96.0 / 72.0)));
}

void copyRows(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int width, int height)
{
    // Source and target are the same rows: nothing to move, and memcpy must not be given
    // overlapping memory.
    if (src == dst && srcStride == dstStride) return;
    const size_t rowBytes = size_t(width) * 3;
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + ptrdiff_t(y) * dstStride, src + ptrdiff_t(y) * srcStride, rowBytes);
}

int dayOfMonth(TDateTime value)
{
    // A date that cannot be decoded gives -1, which no real day equals, so going from such a date
    // to a good one reads as a change of day.
    DateTimeParts parts;
    return DecodeDateTime(value, parts) ? parts.day : -1;
}

} // namespace

// The text of the planar path for one look of it.
struct Tdv_Superposer::TTextSprite {
    // Set once the look below is filled in, even when nothing visible came of it. The fields from
    // line1 to height are the key that updateSprite compares; the rest is the result worked out
    // from them.
    bool valid = false;
    QString line1, line2;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    QFont font;
    QColor color, border;
    int borderSize = 0, shiftX = 0, shiftY = 0, width = 0, height = 0;
    int left = 0, top = 0, w = 0, h = 0;         // luma pixels of the frame covered
    std::vector<uint8_t> alpha;                  // per luma pixel, w × h
    // Kept multiplied by 255 and already weighted by coverage, so blending needs a single rounded
    // division per pixel.
    std::vector<int32_t> luma;                   // premultiplied Y × 255
    int cLeft = 0, cTop = 0, cw = 0, ch = 0;     // chroma samples covered
    // One entry per chroma sample: the coverage, U and V of its luma pixels added up, and how many
    // pixels there were. A block cut by the frame's edge has fewer than the others.
    std::vector<int32_t> cAlpha, cU, cV, cCount; // sums over each chroma block
};

// The sprite exists from the start, still marked not valid, so updateSprite can look at the last
// one without a null test.
Tdv_Superposer::Tdv_Superposer() : sprite_(std::make_shared<TTextSprite>())
{
    font_ = QFont(QStringLiteral("Arial"));
    font_.setBold(true);
    applyFontSize();
}

// ---- settings ---------------------------------------------------------------------------------

void Tdv_Superposer::SetFont(const QFont& font, int size, const QColor& color)
{
    std::lock_guard lock(lock_);
    font_ = font;
    fontColor_ = color;
    // A negative size asks for one that follows the frame width. Before the first Start the width
    // is unknown, so the given size serves until Start replaces it.
    autoSize_ = size < 0;
    // While streaming an automatic size follows the frame width at once, not from the next run.
    fontSize_ = autoSize_ && width_ > 0 ? width_ * 21 / -720 : size;
    // The new font brings its own size, which must be overwritten by the pixel size worked out
    // from fontSize_.
    applyFontSize();
}

void Tdv_Superposer::SetAlignment(int alignment)
{
    std::lock_guard lock(lock_);
    alignment_ = std::clamp(alignment, int(aLeft), int(aSubtitle));
}

void Tdv_Superposer::SetPosX(int x)
{
    std::lock_guard lock(lock_);
    posX_ = std::clamp(x, 0, 1000);
    // The subtitle alignment ignores posX_, so a horizontal position would have no effect without
    // leaving that mode.
    if (alignment_ == aSubtitle) alignment_ = aCentre;
}

void Tdv_Superposer::SetPosY(int y)
{
    std::lock_guard lock(lock_);
    posY_ = std::clamp(y, 0, 1000);
}

void Tdv_Superposer::SetWhen(int when)
{
    std::lock_guard lock(lock_);
    when_ = when;
    // Restarts the countdown, so that a text shown for a limited time appears again under the new
    // mode.
    remaining_ = durationFrames_ - 1;
}

void Tdv_Superposer::SetDuration(double seconds)
{
    std::lock_guard lock(lock_);
    durationSeconds_ = seconds;
    // Must come before the restart below, which uses the new frame count. A negative duration
    // leaves the former count in place.
    durationToFrames();
    remaining_ = durationFrames_ - 1;
}

void Tdv_Superposer::SetActive(bool on)
{
    std::lock_guard lock(lock_);
    active_ = on;
}

void Tdv_Superposer::SetBorderSize(int pixels)
{
    std::lock_guard lock(lock_);
    borderSize_ = std::clamp(pixels, 0, MaxBorderSize);
}

void Tdv_Superposer::SetBorderColor(const QColor& color)
{
    std::lock_guard lock(lock_);
    borderColor_ = color;
}

void Tdv_Superposer::SetDeinterlace(bool on)
{
    std::lock_guard lock(lock_);
    deinterlace_ = on;
}

void Tdv_Superposer::SetFrameShownFlag(std::atomic<bool>* flag)
{
    std::lock_guard lock(lock_);
    // The flag belongs to the caller and is used by later frames: it has to outlive them, or be
    // replaced by null first. Null turns the signalling off.
    frameShown_ = flag;
}

bool Tdv_Superposer::Active() const
{
    std::lock_guard lock(lock_);
    return active_;
}
int Tdv_Superposer::When() const
{
    std::lock_guard lock(lock_);
    return when_;
}
int Tdv_Superposer::DurationFrames() const
{
    std::lock_guard lock(lock_);
    return durationFrames_;
}
int Tdv_Superposer::Remaining() const
{
    std::lock_guard lock(lock_);
    return remaining_;
}
int Tdv_Superposer::PosX() const
{
    std::lock_guard lock(lock_);
    return posX_;
}
int Tdv_Superposer::PosY() const
{
    std::lock_guard lock(lock_);
    return posY_;
}
int Tdv_Superposer::Alignment() const
{
    std::lock_guard lock(lock_);
    return alignment_;
}
int Tdv_Superposer::BorderSize() const
{
    std::lock_guard lock(lock_);
    return borderSize_;
}
QColor Tdv_Superposer::BorderColor() const
{
    std::lock_guard lock(lock_);
    return borderColor_;
}
bool Tdv_Superposer::Deinterlace() const
{
    std::lock_guard lock(lock_);
    return deinterlace_;
}
bool Tdv_Superposer::AutoSize() const
{
    std::lock_guard lock(lock_);
    return autoSize_;
}
int Tdv_Superposer::FontSize() const
{
    std::lock_guard lock(lock_);
    return fontSize_;
}
int Tdv_Superposer::FontPixels() const
{
    std::lock_guard lock(lock_);
    // The height really used for drawing, after the conversion from points: a FontSize of -21
    // reads as 28 here.
    return font_.pixelSize();
}
QFont Tdv_Superposer::Font() const
{
    std::lock_guard lock(lock_);
    return font_;
}
QColor Tdv_Superposer::FontColor() const
{
    std::lock_guard lock(lock_);
    return fontColor_;
}
int64_t Tdv_Superposer::FrameCount() const
{
    std::lock_guard lock(lock_);
    return frameCount_;
}
int64_t Tdv_Superposer::FrameDuration() const
{
    std::lock_guard lock(lock_);
    return frameDuration_;
}
int Tdv_Superposer::Width() const
{
    std::lock_guard lock(lock_);
    return width_;
}
int Tdv_Superposer::Height() const
{
    std::lock_guard lock(lock_);
    return height_;
}

// To be called after each change of font_ or fontSize_, with the lock held; the constructor needs
// no lock, since nobody else has the object yet.
void Tdv_Superposer::applyFontSize() { font_.setPixelSize(pointsToPixels(fontSize_)); }

void Tdv_Superposer::durationToFrames()
{
    // Without a frame duration, or with negative seconds, the last count stays. Otherwise 5 s at
    // 400000 units a frame gives 125 frames, and at 333667 units 149.85, rounded to 150.
    if (frameDuration_ <= 0 || durationSeconds_ < 0) return;
    // seconds × 10^7 does not fit 32 bits from 215 s on: worked out in floating point.
    const double frames = std::round(durationSeconds_ * kUnitsPerSecondF / double(frameDuration_));
    // Limited while still floating point: converting a double outside the range of int is
    // undefined.
    durationFrames_ =
        int(std::clamp(frames, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

// ---- streaming --------------------------------------------------------------------------------

bool Tdv_Superposer::Start(int width, int height, int64_t frameDuration)
{
    // Refused before anything is touched, so the size and pictures of an earlier run remain.
    if (width <= 0 || height <= 0) return false;
    std::lock_guard lock(lock_);
    frameCount_ = 0;
    width_ = width;
    height_ = height;
    // Both pictures start black, so a still asked for before the first frame has defined content.
    surface_ = QImage(width, height, QImage::Format_BGR888);
    surface_.fill(Qt::black);
    still_ = QImage(width, height, QImage::Format_BGR888);
    still_.fill(Qt::black);
    if (autoSize_) {
        // The division drops the fraction towards zero: 1440 pixels give -42, 704 give -20.
        fontSize_ = width * 21 / -720; // -21 for a 720-pixel frame
        applyFontSize();
    }
    // Unknown is stored as 0, which makes durationToFrames keep the count it has.
    frameDuration_ = frameDuration > 0 ? frameDuration : 0;
    durationToFrames();
    remaining_ = durationFrames_ - 1;
    return true;
}

// Moves the countdown and the last date on, so it must run exactly once per frame, with the lock
// held. It does so even while the overlay is inactive.
bool Tdv_Superposer::textShown(const TDVFrameInfo* info)
{
    // Counts down before a restart can happen below, so the frame that starts a scene has the full
    // count: with 5 frames the text stays for that frame and the next four.
    if (remaining_ > 0) --remaining_;
    const bool dated = info && info->dateValid;
    if (dated) {
        const TDateTime date = info->dateTime;
        if (when_ == wEachScene) {
            // A step back in time also starts a scene, however small it is.
            if (date - lastDate_ > SceneJump || date < lastDate_) remaining_ = durationFrames_;
        } else if (when_ == wEachDay) {
            // The day number alone would miss a step from 14 May to 14 June; the span test is
            // there for such steps.
            if (dayOfMonth(date) != dayOfMonth(lastDate_) || std::fabs(date - lastDate_) > DaySpan)
                remaining_ = durationFrames_;
        }
    }
    // Each frame is compared with the one just before it. A frame without information leaves 0
    // here, so the next dated frame is measured against 0 and not against the last date seen.
    lastDate_ = info ? info->dateTime : 0;
    // wAlways ignores the countdown. A mode with no restart above shows the text only until the
    // count set by Start or a setter runs out.
    return active_ && (when_ == wAlways || remaining_ > 0);
}

Tdv_Superposer::TTextPlacement Tdv_Superposer::Place(const QString& line1, const QString& line2) const
{
    std::lock_guard lock(lock_);
    // The lock is taken here and not in placeLocked, because the drawing methods call that one
    // while already holding it.
    return placeLocked(line1, line2);
}

Tdv_Superposer::TTextPlacement Tdv_Superposer::placeLocked(const QString& line1, const QString& line2) const
{
    TTextPlacement p;
    p.line1 = line1;
    p.line2 = line2;
    // Measured for the surface that is drawn on, so widths match the painted text. Before the
    // first Start there is no surface and the default metrics serve.
    const QFontMetrics metrics = surface_.isNull() ? QFontMetrics(font_) : QFontMetrics(font_, &surface_);
    p.h = font_.pixelSize();
    p.w1 = metrics.horizontalAdvance(line1);
    p.w2 = metrics.horizontalAdvance(line2);
    // Positions are thousandths of the frame. The vertical anchor is the bottom of the second
    // line: with height 576, posY_ 900 and 28-pixel text it is 518, so the lines start at 462 and
    // 490.
    const int anchorX = width_ * posX_ / 1000;
    const int anchorY = height_ * posY_ / 1000;
    p.y1 = anchorY - 2 * p.h;
    p.y2 = anchorY - p.h;
    switch (alignment_) {
    case aLeft: p.x1 = p.x2 = anchorX - p.w2 / 2; break;
    case aCentre:
        p.x1 = anchorX - p.w1 / 2;
        p.x2 = anchorX - p.w2 / 2;
        break;
    case aRight:
        p.x1 = anchorX + p.w2 / 2 - p.w1;
        p.x2 = anchorX - p.w2 / 2;
        break;
    default: // subtitle: centred in the picture
        p.x1 = (width_ - p.w1) / 2;
        p.x2 = (width_ - p.w2) / 2;
        break;
    }
    return p;
}

// The shared settings are read again on each call, so a change shows on the next frame. Without
// frame information the date and timecode parts vanish, but any fixed words of the templates
// remain.
void Tdv_Superposer::linesFor(const TDVFrameInfo* info, QString& line1, QString& line2) const
{
    if (info)
        BuildDisplayLines(DisplaySettings(), info->dateValid, info->dateTime, info->timecodeValid, info->timecode,
                          line1, line2);
    else
        BuildDisplayLines(DisplaySettings(), false, 0, false, TDVTimecode{}, line1, line2);
}

// Works in frame coordinates; updateSprite shifts its painter so that the same positions fall
// inside its smaller picture.
void Tdv_Superposer::paintLines(QPainter& painter, const TTextPlacement& place) const
{
    painter.setFont(font_);
    const int ascent = QFontMetrics(font_, &surface_).ascent();
    const int b = borderSize_;
    const auto drawLine = [&](const QString& text, int x, int top) {
        if (text.isEmpty()) return;
        // drawText wants the baseline, while the placement gives the top of the line.
        const int baseline = top + ascent;
        if (b > 0) {
            painter.setPen(borderColor_);
            // The outline is the text itself drawn at each offset of a square, (2b+1)² times: 25
            // for a border of 2. The text colour must come last, to cover the middle.
            for (int dy = -b; dy <= b; ++dy)
                for (int dx = -b; dx <= b; ++dx) painter.drawText(x + dx, baseline + dy, text);
        }
        painter.setPen(fontColor_);
        painter.drawText(x, baseline, text);
    };
    drawLine(place.line1, place.x1, place.y1);
    drawLine(place.line2, place.x2, place.y2);
}

void Tdv_Superposer::drawText(const TDVFrameInfo* info)
{
    QString line1, line2;
    linesFor(info, line1, line2);
    if (line1.isEmpty() && line2.isEmpty()) return;
    QPainter painter(&surface_);
    paintLines(painter, placeLocked(line1, line2));
}

// Makes sprite_ match this frame's text and tells whether there is anything to blend. Rendering
// and colour conversion happen only when the look has changed; the lock must be held.
bool Tdv_Superposer::updateSprite(const TDVFrameInfo* info, int shiftX, int shiftY)
{
    QString line1, line2;
    linesFor(info, line1, line2);
    if (line1.isEmpty() && line2.isEmpty()) return false;
    const TTextPlacement place = placeLocked(line1, line2);
    const TTextSprite& last = *sprite_;
    // A look that left no visible pixel is remembered too, with an empty size, and so is not
    // rendered again.
    if (last.valid && last.line1 == place.line1 && last.line2 == place.line2 && last.x1 == place.x1
        && last.y1 == place.y1 && last.x2 == place.x2 && last.y2 == place.y2 && last.font == font_
        && last.color == fontColor_ && last.border == borderColor_ && last.borderSize == borderSize_
        && last.shiftX == shiftX && last.shiftY == shiftY && last.width == width_ && last.height == height_)
        return last.w > 0 && last.h > 0;

    // A new object instead of rewriting the old one: a plan handed out by PlanPlanar may still
    // hold that one and blend it outside the lock.
    sprite_ = std::make_shared<TTextSprite>();
    TTextSprite& s = *sprite_;
    s.line1 = place.line1, s.line2 = place.line2;
    s.x1 = place.x1, s.y1 = place.y1, s.x2 = place.x2, s.y2 = place.y2;
    s.font = font_, s.color = fontColor_, s.border = borderColor_, s.borderSize = borderSize_;
    s.shiftX = shiftX, s.shiftY = shiftY, s.width = width_, s.height = height_;
    // Set before the early returns below, so that text outside the frame or without ink counts as
    // done, with w and h at 0.
    s.valid = true;

    // A generous box around both lines (overhangs, accents, outline), trimmed to the ink below.
    const QFontMetrics metrics(font_, &surface_);
    const int margin = borderSize_ + place.h / 2 + 2;
    const int tall = metrics.ascent() + metrics.descent();
    QRect box;
    if (!place.line1.isEmpty()) box |= QRect(place.x1, place.y1, place.w1, tall);
    if (!place.line2.isEmpty()) box |= QRect(place.x2, place.y2, place.w2, tall);
    box = box.adjusted(-margin, -margin, margin, margin) & QRect(0, 0, width_, height_);
    if (box.isEmpty()) return false;

    QImage picture(box.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined content, and the search for ink below relies on untouched pixels
    // having zero alpha.
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.translate(-box.left(), -box.top());
        paintLines(painter, place);
    }
    QRect ink;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(row[x]) != 0) ink |= QRect(x, y, 1, 1);
    }
    if (ink.isEmpty()) return false;
    // From here on the ink is in frame coordinates, no longer in those of the small picture.
    ink.translate(box.topLeft());
    // Whole chroma blocks, within the frame.
    const int bx = 1 << shiftX, by = 1 << shiftY;
    // The edges go out to whole chroma blocks, as right() and bottom() name the last pixel inside.
    // With blocks 2 wide, ink from 101 to 110 gives left 100 and right 112, the first column past
    // the sprite.
    const int left = ink.left() / bx * bx, top = ink.top() / by * by;
    const int right = std::min(width_, (ink.right() + bx) / bx * bx);
    // A frame whose size is no multiple of the block ends inside a block; the sprite stops at the
    // frame's edge.
    const int bottom = std::min(height_, (ink.bottom() + by) / by * by);
    s.left = left, s.top = top, s.w = right - left, s.h = bottom - top;
    s.alpha.assign(size_t(s.w) * s.h, 0);
    s.luma.assign(size_t(s.w) * s.h, 0);
    s.cLeft = left >> shiftX, s.cTop = top >> shiftY;
    s.cw = (s.w + bx - 1) >> shiftX, s.ch = (s.h + by - 1) >> shiftY;
    const size_t chroma = size_t(s.cw) * s.ch;
    s.cAlpha.assign(chroma, 0), s.cU.assign(chroma, 0), s.cV.assign(chroma, 0), s.cCount.assign(chroma, 0);
    for (int y = 0; y < s.h; ++y) {
        // Rounding to blocks may reach beyond the rendered picture; pixels there count as
        // transparent.
        const int py = top + y - box.top();
        const bool inside = py >= 0 && py < picture.height();
        const auto* row = inside ? reinterpret_cast<const QRgb*>(picture.constScanLine(py)) : nullptr;
        for (int x = 0; x < s.w; ++x) {
            const int px = left + x - box.left();
            const QRgb c = row && px >= 0 && px < picture.width() ? row[px] : 0;
            // Premultiplied colour: each term is the value times the coverage, times 255.
            const double a = qAlpha(c), r = qRed(c), g = qGreen(c), bl = qBlue(c);
            const size_t i = size_t(y) * s.w + x;
            s.alpha[i] = uint8_t(a);
            // The BT.601 weights for video range. Opaque white gives 16 × 255 + 219 × 255 = 235 ×
            // 255, which blends to 235.
            s.luma[i] = int32_t(std::lround(16 * a + 65.481 * r + 128.553 * g + 24.966 * bl));
            // The sprite starts on a block boundary, so shifting its own coordinates finds the
            // right chroma sample of the frame.
            const size_t j = size_t(y >> shiftY) * s.cw + (x >> shiftX);
            s.cAlpha[j] += int32_t(a);
            s.cU[j] += int32_t(std::lround(128 * a - 37.797 * r - 74.203 * g + 112.0 * bl));
            s.cV[j] += int32_t(std::lround(128 * a + 112.0 * r - 93.786 * g - 18.214 * bl));
            s.cCount[j] += 1;
        }
    }
    return true;
}

// Uses nothing but its two arguments, which lets BlendPlanar work without the lock. The sprite was
// cut to the frame size, so no bounds are tested here.
void Tdv_Superposer::blendSprite(const TTextSprite& s, const TPlanarFrame& frame)
{
    for (int y = 0; y < s.h; ++y) {
        uint8_t* dst = frame.planes[0] + ptrdiff_t(s.top + y) * frame.strides[0] + s.left;
        const uint8_t* alpha = s.alpha.data() + size_t(y) * s.w;
        const int32_t* luma = s.luma.data() + size_t(y) * s.w;
        for (int x = 0; x < s.w; ++x) {
            const int a = alpha[x];
            if (a == 0) continue;
            // Adding 127 rounds to nearest. White at alpha 128 over a luma of 16: (235 × 128 + 16
            // × 127 + 127) / 255 = 126.
            dst[x] = uint8_t(std::clamp((luma[x] + dst[x] * (255 - a) + 127) / 255, 0, 255));
        }
    }
    for (int plane = 1; plane <= 2; ++plane) {
        const std::vector<int32_t>& sums = plane == 1 ? s.cU : s.cV;
        for (int y = 0; y < s.ch; ++y) {
            uint8_t* dst = frame.planes[plane] + ptrdiff_t(s.cTop + y) * frame.strides[plane] + s.cLeft;
            for (int x = 0; x < s.cw; ++x) {
                const size_t j = size_t(y) * s.cw + x;
                const int32_t a = s.cAlpha[j], n = s.cCount[j];
                if (a == 0 || n == 0) continue;
                const int32_t full = 255 * n;
                // Full coverage of a block is 255 for each of its pixels. With one opaque white
                // pixel out of four over a chroma of 100: (128 × 255 + 100 × 765 + 510) / 1020 =
                // 107.
                dst[x] = uint8_t(std::clamp((sums[j] + dst[x] * (full - a) + full / 2) / full, 0, 255));
            }
        }
    }
}

void Tdv_Superposer::refreshStill()
{
    if (surface_.isNull()) return;
    if (still_.size() != surface_.size()) still_ = QImage(surface_.size(), QImage::Format_BGR888);
    DeinterlaceFrame(surface_.constBits(), int(surface_.bytesPerLine()), still_.bits(), int(still_.bytesPerLine()),
                     width_, height_);
    // The still now comes from the current surface, so an older picture put aside by takeStill
    // must not replace it later.
    stillPending_ = false;
}

// Only copies the surface, text included, which the next frame will overwrite. The slower
// deinterlacing waits in settleStill until somebody asks for the still.
void Tdv_Superposer::takeStill()
{
    if (surface_.isNull()) return;
    if (taken_.size() != surface_.size()) taken_ = QImage(surface_.size(), QImage::Format_BGR888);
    copyRows(surface_.constBits(), int(surface_.bytesPerLine()), taken_.bits(), int(taken_.bytesPerLine()), width_,
             height_);
    stillPending_ = true;
}

void Tdv_Superposer::settleStill() const
{
    if (!stillPending_) return;
    if (still_.size() != taken_.size()) still_ = QImage(taken_.size(), QImage::Format_BGR888);
    // Takes the size from the picture put aside, because a new Start may have changed width_ and
    // height_ since.
    DeinterlaceFrame(taken_.constBits(), int(taken_.bytesPerLine()), still_.bits(), int(still_.bytesPerLine()),
                     taken_.width(), taken_.height());
    stillPending_ = false;
}

bool Tdv_Superposer::signalFrameShown(bool deinterlacedStill)
{
    // A flag that is already up means nobody is waiting for a frame.
    if (!frameShown_ || frameShown_->load()) return false;
    // The picture is put aside before the flag goes up, so whoever waits for it finds this frame
    // as the still. The argument is true when no copy is wanted.
    if (!deinterlacedStill) takeStill();
    frameShown_->store(true);
    return true;
}

bool Tdv_Superposer::Transform(const uint8_t* in, int inStride, uint8_t* out, int outStride, const TDVFrameInfo* info)
{
    bool shown = false, ok = false;
    {
        std::lock_guard lock(lock_);
        const int rowBytes = width_ * 3;
        if (in && out && !surface_.isNull() && inStride >= rowBytes && outStride >= rowBytes) {
            // All drawing happens on this private copy, so the input stays untouched when the
            // output is another buffer, and the surface remains available for the stills.
            copyRows(in, inStride, surface_.bits(), int(surface_.bytesPerLine()), width_, height_);
            const bool drawn = textShown(info);
            if (drawn) drawText(info);
            if (!drawn && !deinterlace_ && in == out) {
                // Drawn in place with nothing added: the picture is already what goes out.
            } else if (deinterlace_) {
                // Runs after the text is drawn, so the text goes through the deinterlacer as well.
                // The result lands in still_, which is then up to date and needs no later work.
                DeinterlaceFrame(surface_.constBits(), int(surface_.bytesPerLine()), still_.bits(),
                                 int(still_.bytesPerLine()), width_, height_);
                stillPending_ = false;
                copyRows(still_.constBits(), int(still_.bytesPerLine()), out, outStride, width_, height_);
            } else {
                copyRows(surface_.constBits(), int(surface_.bytesPerLine()), out, outStride, width_, height_);
            }
            ok = true;
        }
        // A frame that failed releases a waiting seek all the same.
        shown = signalFrameShown(ok && deinterlace_);
        if (ok) ++frameCount_;
    }
    // Called after the lock is released, so the callback can use the methods here that take it
    // without blocking itself.
    if (shown && OnFrameShown) OnFrameShown();
    return ok;
}

bool Tdv_Superposer::planarShifts(int shiftX, int shiftY) const
{
    // Chroma may be 1, 2 or 4 times narrower and 1 or 2 times lower than luma, which takes in
    // 4:2:0, 4:2:2 and 4:1:1.
    return width_ > 0 && shiftX >= 0 && shiftX <= 2 && shiftY >= 0 && shiftY <= 1;
}

// The frame's planes hold a picture of the streaming size.
static bool PlanesFit(const Tdv_Superposer::TPlanarFrame& frame, int width)
{
    const int sx = frame.chromaShiftX;
    // The shift is checked before use, as a negative or oversized one is undefined. The width
    // rounds up: 719 pixels at shift 1 need 360 samples. Only widths are tested; the caller
    // answers for the number of rows.
    const int chromaWidth = sx >= 0 && sx <= 2 ? (width + (1 << sx) - 1) >> sx : 0;
    return width > 0 && chromaWidth > 0 && frame.planes[0] && frame.planes[1] && frame.planes[2]
           && frame.strides[0] >= width && frame.strides[1] >= chromaWidth && frame.strides[2] >= chromaWidth;
}

bool Tdv_Superposer::TransformPlanar(const TPlanarFrame& frame, const TDVFrameInfo* info, TArea* drawn)
{
    bool shown = false, ok = false;
    if (drawn) *drawn = TArea{};
    {
        std::lock_guard lock(lock_);
        const int sx = frame.chromaShiftX, sy = frame.chromaShiftY;
        if (planarShifts(sx, sy) && PlanesFit(frame, width_)) {
            // textShown must stay first: it has to count each accepted frame, and no sprite is
            // made while the text is hidden.
            if (textShown(info) && updateSprite(info, sx, sy)) {
                blendSprite(*sprite_, frame);
                if (drawn) *drawn = TArea{sprite_->left, sprite_->top, sprite_->w, sprite_->h};
            }
            ok = true;
        }
        // Releases a waiting seek like Transform; there is no BGR picture to take as still.
        shown = signalFrameShown(true);
        if (ok) ++frameCount_;
    }
    if (shown && OnFrameShown) OnFrameShown();
    return ok;
}

// The first half of TransformPlanar: decides, renders and counts the frame, but writes no pixel.
// BlendPlanar does that later and counts nothing, so each frame needs one call here, in stream
// order.
bool Tdv_Superposer::PlanPlanar(int chromaShiftX, int chromaShiftY, const TDVFrameInfo* info, TPlanarText& text)
{
    bool shown = false, ok = false;
    text = TPlanarText{};
    {
        std::lock_guard lock(lock_);
        if (planarShifts(chromaShiftX, chromaShiftY)) {
            if (textShown(info) && updateSprite(info, chromaShiftX, chromaShiftY)) {
                // Sharing the sprite keeps it alive and unchanged for this plan, even if the next
                // frame brings another text.
                text.sprite = sprite_;
                text.area = TArea{sprite_->left, sprite_->top, sprite_->w, sprite_->h};
            }
            ok = true;
        }
        shown = signalFrameShown(true);
        if (ok) ++frameCount_;
    }
    if (shown && OnFrameShown) OnFrameShown();
    return ok;
}

bool Tdv_Superposer::BlendPlanar(const TPlanarText& text, const TPlanarFrame& frame)
{
    // A plan without text succeeds with nothing to do.
    if (!text.sprite) return true;
    const TTextSprite& s = *text.sprite;
    // Tested against the sprite's own width and shifts, not the current ones, because a new run
    // may have started since the plan was made.
    if (!PlanesFit(frame, s.width) || frame.chromaShiftX != s.shiftX || frame.chromaShiftY != s.shiftY) return false;
    blendSprite(s, frame);
    return true;
}

// ---- still image ------------------------------------------------------------------------------

void Tdv_Superposer::DrawStill(QImage& image)
{
    std::lock_guard lock(lock_);
    // Has to come before the null test, since it may be what creates the still.
    settleStill();
    if (image.isNull() || still_.isNull()) return;
    QPainter painter(&image);
    // The still is scaled to fill the whole target image, whatever its size.
    painter.drawImage(image.rect(), still_);
}

void Tdv_Superposer::DrawStillDeinterlaced(QImage& image)
{
    std::lock_guard lock(lock_);
    if (image.isNull() || surface_.isNull()) return;
    // Takes the latest surface, unlike DrawStill, which shows the last still kept.
    refreshStill();
    QPainter painter(&image);
    painter.drawImage(image.rect(), still_);
}

QImage Tdv_Superposer::StillImage() const
{
    std::lock_guard lock(lock_);
    settleStill();
    // A deep copy, so the caller's image shares no pixels with the still that streaming goes on
    // rewriting.
    return still_.copy();
}

} // namespace kalvio
