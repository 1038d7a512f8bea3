// The datecode overlay: draws up to two lines of text (recording date and time, timecode, or
// the user's templates) into each decoded picture. The conversion module's instance burns the
// text into a converted file; the playback module's instance shows it on screen and keeps the
// still image of the frame shown last.
//
// The lines come from the process-wide display settings (analysis/displaysettings.h: the two
// line templates, the two date pictures and the display time shift), filled with the record of
// the very frame being drawn, which travels with its buffer.
//
// Pictures are 24-bit, blue-green-red, rows from the top (Transform), or planar YUV in the DV
// decoder's and encoder's own formats (TransformPlanar: the conversions, which then never turn
// each frame into BGR and back). Text is drawn with QPainter, so a QGuiApplication must exist.
//
// Threads: the setters and DrawStill* are called from the user-interface thread while frames are
// drawn on the streaming thread; one lock covers the state and the pictures. OnFrameShown and
// the frame-shown flag are assigned while no stream runs.
//
// Element: kalviooverlay ("Brezac cf_Superposer"), in place on video/x-raw in BGR, I420, Y41B or
// Y42B, the path chosen by the negotiated format; property
// "superposer" (a Tdv_Superposer*, owned by the module that made the element).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

class QPainter;

#include "analysis/dvframeinfo.h"
#include "text/datetime.h"

namespace kalvio {

class Tdv_Superposer {
public:
    static constexpr const char* FilterName = "Brezac cf_Superposer";
    static constexpr const char* ClassId = "{F428C64E-ADDD-4EEC-BAC1-FDE3F861815A}";

    enum TWhen { wAlways = 0, wOnce = 1, wEachScene = 2, wEachDay = 3 };
    enum TAlignment { aLeft = 0, aCentre = 1, aRight = 2, aSubtitle = 3 };

    static constexpr int DefaultDurationFrames = 125;
    static constexpr int DefaultFontSize = -21; // auto: -21 for a 720-pixel-wide frame
    static constexpr int MaxBorderSize = 5;
    static constexpr TDateTime SceneJump = 2.0 / 86400; // When = 2: a larger step shows the text
    static constexpr TDateTime DaySpan = 1.0;           // When = 3

    Tdv_Superposer();
    Tdv_Superposer(const Tdv_Superposer&) = delete;
    Tdv_Superposer& operator=(const Tdv_Superposer&) = delete;

    // --- settings ---------------------------------------------------------------------------
    // Family, weight, italic, underline and strike-out come from `font` (its own size is not
    // used); `size` is in points, a negative size makes the size follow the frame width
    // (AutoSize). The text is drawn in `color`.
    void SetFont(const QFont& font, int size, const QColor& color = Qt::white);
    void SetAlignment(int alignment); // 0 left, 1 centred, 2 right, 3 subtitle
    // Each clamped to 0 … 1000 (thousandths of the frame width and height). SetPosX turns the
    // subtitle alignment into centred.
    void SetPosX(int x);
    void SetPosY(int y);
    // 0 permanent, 1 once, 2 at each new scene, 3 at each new day; restarts the countdown.
    void SetWhen(int when);
    // How long the text stays when not permanent. Counted in frames of the input once its frame
    // duration is known (at streaming start when not before); restarts the countdown.
    void SetDuration(double seconds);
    void SetActive(bool on);
    void SetBorderSize(int pixels); // clamped to 0 … 5
    void SetBorderColor(const QColor& color);
    void SetDeinterlace(bool on); // the output picture is deinterlaced

    bool Active() const;
    int When() const;
    int DurationFrames() const;
    int Remaining() const;
    int PosX() const;
    int PosY() const;
    int Alignment() const;
    int BorderSize() const;
    QColor BorderColor() const;
    bool Deinterlace() const;
    bool AutoSize() const;
    int FontSize() const;   // points; negative when automatic
    int FontPixels() const; // the rendered font height in pixels (h of the placement rules)
    QFont Font() const;     // as drawn, with its pixel size
    QColor FontColor() const;
    int64_t FrameCount() const;
    int64_t FrameDuration() const; // 100-ns units, 0 when unknown

    // --- the still-image handshake ------------------------------------------------------------
    // The playback module's flag: it clears it before a seek; the next frame drawn (or failed)
    // refreshes the still image and sets it, then calls OnFrameShown on the streaming thread,
    // outside the overlay's lock.
    void SetFrameShownFlag(std::atomic<bool>* flag);
    std::function<void()> OnFrameShown;

    // --- streaming ----------------------------------------------------------------------------
    // Streaming start with the frame size and the frame duration in 100-ns units (0 when
    // unknown). False, changing nothing, for an empty size.
    bool Start(int width, int height, int64_t frameDuration);
    // One frame: `in` and `out` are pictures of the streaming size with their strides (they may
    // be the same buffer). `info` is the record of this very frame, or null when it has none (no
    // date, no timecode then). False when the frame could not be drawn: `out` is not written.
    bool Transform(const uint8_t* in, int inStride, uint8_t* out, int outStride, const TDVFrameInfo* info);
    int Width() const;
    int Height() const;

    // A planar YUV picture of the streaming size: the Y, U and V planes with their strides; the
    // chroma planes are sub-sampled by 1 << chromaShiftX across and 1 << chromaShiftY down
    // (I420 1 and 1, Y41B 2 and 0, Y42B 1 and 0).
    struct TPlanarFrame {
        uint8_t* planes[3] = {nullptr, nullptr, nullptr};
        int strides[3] = {0, 0, 0};
        int chromaShiftX = 1, chromaShiftY = 1;
    };
    // One planar frame drawn in place, by the same per-frame rules as Transform. The text is
    // rendered once into a small premultiplied picture while its lines and look stay the same,
    // and blended into the three planes (BT.601, limited range, chroma averaged over each
    // sub-sampled block); no pixel outside the text is written. The still image is not refreshed
    // and the picture is not deinterlaced. False when the frame could not be drawn. `drawn`, when
    // given, receives the luma rectangle written (empty when no text was drawn).
    struct TArea {
        int left = 0, top = 0, width = 0, height = 0;
    };
    bool TransformPlanar(const TPlanarFrame& frame, const TDVFrameInfo* info, TArea* drawn = nullptr);

    // TransformPlanar in two steps, for frames drawn on several threads. PlanPlanar is the
    // frame's turn (called in frame order, in TransformPlanar's place, before the picture is
    // there): it counts the frame and gives the text to draw into a planar picture of the
    // streaming size with these chroma shifts, and where. BlendPlanar then draws that text, on
    // any thread and without the overlay's lock; false when the picture is too small.
    struct TTextSprite;
    struct TPlanarText {
        std::shared_ptr<const TTextSprite> sprite; // null: nothing to draw
        TArea area;                                // the luma rectangle written, empty for none
    };
    bool PlanPlanar(int chromaShiftX, int chromaShiftY, const TDVFrameInfo* info, TPlanarText& text);
    static bool BlendPlanar(const TPlanarText& text, const TPlanarFrame& frame);

    // --- still image ----------------------------------------------------------------------------
    // The still image stretched into `image` (nothing before the first frame).
    void DrawStill(QImage& image);
    // The still image refreshed, deinterlaced, from the last picture drawn, then stretched.
    void DrawStillDeinterlaced(QImage& image);
    // A copy of the still image.
    QImage StillImage() const;

    // The text of one frame as it would be drawn on a picture (the lines and where they go).
    struct TTextPlacement {
        QString line1, line2;
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0; // left and top of each line
        int w1 = 0, w2 = 0, h = 0;
    };
    // Where the two lines go on the streaming-size picture (for the current settings).
    TTextPlacement Place(const QString& line1, const QString& line2) const;

private:
    mutable std::mutex lock_;
    bool active_ = true;
    int when_ = wAlways;
    int durationFrames_ = DefaultDurationFrames;
    int remaining_ = DefaultDurationFrames - 1;
    double durationSeconds_ = -1; // the last duration asked for, < 0 when none
    int posX_ = 900, posY_ = 900;
    int alignment_ = aRight;
    int borderSize_ = 0;
    QColor borderColor_ = Qt::black;
    bool autoSize_ = true;
    bool deinterlace_ = false;
    TDateTime lastDate_ = 0;
    int64_t frameCount_ = 0;
    int64_t frameDuration_ = 0;
    QFont font_;
    int fontSize_ = DefaultFontSize;
    QColor fontColor_ = Qt::white;
    int width_ = 0, height_ = 0;
    QImage surface_; // the picture being drawn, with the text
    // The last picture taken as still: deinterlaced from `taken_` when it is first asked for, so
    // that a seek, which takes a still each time, pays only for a copy.
    mutable QImage still_;
    mutable QImage taken_;
    mutable bool stillPending_ = false;
    std::atomic<bool>* frameShown_ = nullptr;

    // The text of the planar path (overlay.cpp), rendered and converted to YUV once for a given
    // look; a new look gets a new sprite, so that a frame still blending the last one keeps it.
    std::shared_ptr<TTextSprite> sprite_;

    void applyFontSize();
    void durationToFrames();
    bool textShown(const TDVFrameInfo* info);
    TTextPlacement placeLocked(const QString& line1, const QString& line2) const;
    void linesFor(const TDVFrameInfo* info, QString& line1, QString& line2) const;
    void paintLines(QPainter& painter, const TTextPlacement& place) const;
    void drawText(const TDVFrameInfo* info);
    bool updateSprite(const TDVFrameInfo* info, int shiftX, int shiftY); // false: no text
    static void blendSprite(const TTextSprite& s, const TPlanarFrame& frame);
    // The planar frame's shifts and size fit the streaming size.
    bool planarShifts(int shiftX, int shiftY) const;
    void refreshStill();
    void takeStill();
    void settleStill() const;
    // Step 8 of a frame; true when the flag was set now.
    bool signalFrameShown(bool deinterlacedStill);
};

} // namespace kalvio
