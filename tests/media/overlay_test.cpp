// The datecode overlay on pictures drawn in memory: where the text lands, when it shows, its
// outline, its size, the deinterlaced output and the still-image handshake.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <vector>

#include <QFontMetrics>
#include <QImage>
#include <QRect>

#include "analysis/displaysettings.h"
#include "analysis/deinterlacer.h"
#include "analysis/overlay.h"
#include "text/datetime.h"

using namespace kalvio;

namespace {

const QColor kBackground(20, 60, 200); // red 20, green 60, blue 200

QImage blankFrame(int width, int height)
{
    QImage image(width, height, QImage::Format_BGR888);
    image.fill(kBackground);
    return image;
}

// The frame through the overlay (from a copy into another picture).
QImage draw(Tdv_Superposer& overlay, const QImage& in, const TDVFrameInfo* info)
{
    QImage out(in.size(), QImage::Format_BGR888);
    out.fill(Qt::magenta);
    EXPECT_TRUE(overlay.Transform(in.constBits(), int(in.bytesPerLine()), out.bits(), int(out.bytesPerLine()), info));
    return out;
}

// Bounding box of the pixels unlike the background within rows [top, bottom).
QRect ink(const QImage& image, int top = 0, int bottom = -1)
{
    if (bottom < 0) bottom = image.height();
    QRect box;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != kBackground) box |= QRect(x, y, 1, 1);
    return box;
}

TDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    TDateTime value = 0;
    EXPECT_TRUE(TryEncodeDateTime(y, mo, d, h, mi, s, 0, value));
    return value;
}

TDVFrameInfo dated(TDateTime value)
{
    TDVFrameInfo info;
    info.dateValid = 1;
    info.dateTime = value;
    return info;
}

class Overlay : public testing::Test {
protected:
    void SetUp() override { SetDisplaySettings(TDisplaySettings{}); }
    void TearDown() override { SetDisplaySettings(TDisplaySettings{}); }
};

} // namespace

TEST_F(Overlay, TextLandsWhereThePositionAndAlignmentPutIt)
{
    // Digits only: no descender reaches the next line, and both sides bear little.
    SetDisplayLineTemplates(QStringLiteral("0000"), QStringLiteral("00000000"));
    constexpr int W = 720, H = 576, posX = 300, posY = 700;
    const QImage frame = blankFrame(W, H);
    for (int alignment = 0; alignment <= 3; ++alignment) {
        SCOPED_TRACE(alignment);
        Tdv_Superposer overlay;
        ASSERT_TRUE(overlay.Start(W, H, 400000));
        overlay.SetPosX(posX);
        overlay.SetPosY(posY);
        overlay.SetAlignment(alignment);
        const QImage out = draw(overlay, frame, nullptr);

        const int h = overlay.FontPixels();
        const QFontMetrics metrics(overlay.Font());
        const int w1 = metrics.horizontalAdvance(QStringLiteral("0000"));
        const int w2 = metrics.horizontalAdvance(QStringLiteral("00000000"));
        ASSERT_GT(w2, w1 + 20);
        const int A = W * posX / 1000, Y = H * posY / 1000;
        const int top1 = Y - 2 * h, top2 = Y - h;
        int x1 = 0, x2 = 0;
        switch (alignment) {
        case 0: x1 = x2 = A - w2 / 2; break;                  // left edges together
        case 1: x1 = A - w1 / 2, x2 = A - w2 / 2; break;      // each centred on A
        case 2: x1 = A + w2 / 2 - w1, x2 = A - w2 / 2; break; // right edges together
        case 3: x1 = (W - w1) / 2, x2 = (W - w2) / 2; break;  // centred in the frame
        }
        const QRect all = ink(out);
        ASSERT_FALSE(all.isEmpty());
        EXPECT_GE(all.top(), top1);
        EXPECT_LT(all.bottom(), top2 + h);
        const QRect line1 = ink(out, top1, top2), line2 = ink(out, top2, top2 + h);
        ASSERT_FALSE(line1.isEmpty());
        ASSERT_FALSE(line2.isEmpty());
        EXPECT_NEAR(line1.left(), x1, 3);
        EXPECT_NEAR(line1.right() + 1, x1 + w1, 3);
        EXPECT_NEAR(line2.left(), x2, 3);
        EXPECT_NEAR(line2.right() + 1, x2 + w2, 3);
        EXPECT_LE(line1.top(), top1 + h / 3);
        EXPECT_LE(line2.top(), top2 + h / 3);
    }
}

TEST_F(Overlay, PositionsAreClampedAndMovingXLeavesTheSubtitleAlignment)
{
    Tdv_Superposer overlay;
    overlay.SetPosX(1200);
    overlay.SetPosY(-5);
    EXPECT_EQ(overlay.PosX(), 1000);
    EXPECT_EQ(overlay.PosY(), 0);
    overlay.SetAlignment(3);
    overlay.SetPosY(400);
    EXPECT_EQ(overlay.Alignment(), 3);
    overlay.SetPosX(200);
    EXPECT_EQ(overlay.Alignment(), 1);
}

TEST_F(Overlay, LinesShowTheFramesOwnDateAndTimecode)
{
    SetDisplayLineTemplates(QStringLiteral("%d1 %T"), QStringLiteral("%D2"));
    SetDisplayDateFormats(QStringLiteral("dd/mm/yyyy"), QStringLiteral("hh:nn:ss"));
    SetDisplayTimeShift(1.0 / 24); // one hour
    Tdv_Superposer overlay;
    ASSERT_TRUE(overlay.Start(720, 576, 400000));
    TDVFrameInfo info = dated(at(2024, 7, 8, 23, 30, 5));
    info.timecodeValid = 1;
    info.timecode = {1, 2, 3, 4};
    const QImage out = draw(overlay, blankFrame(720, 576), &info);

    // The same lines drawn with the literal texts must give the same picture.
    SetDisplayLineTemplates(QStringLiteral("09/07/2024 1:02:03:04"), QStringLiteral("00:30:05"));
    Tdv_Superposer reference;
    ASSERT_TRUE(reference.Start(720, 576, 400000));
    const QImage expected = draw(reference, blankFrame(720, 576), nullptr);
    EXPECT_FALSE(ink(out).isEmpty());
    EXPECT_TRUE(out == expected);
}

TEST_F(Overlay, FrameWithoutDateDrawsNothingForADateLine)
{
    // The default templates "%D1" and "%D2": nothing without a date, with or without a record.
    Tdv_Superposer overlay;
    ASSERT_TRUE(overlay.Start(161, 120, 400000));
    const QImage frame = blankFrame(161, 120);
    TDVFrameInfo undated;
    undated.timecodeValid = 1;
    EXPECT_TRUE(ink(draw(overlay, frame, &undated)).isEmpty());
    EXPECT_TRUE(ink(draw(overlay, frame, nullptr)).isEmpty());
    const TDVFrameInfo withDate = dated(at(2024, 7, 8, 10, 0, 0));
    EXPECT_FALSE(ink(draw(overlay, frame, &withDate)).isEmpty());
    overlay.SetActive(false);
    EXPECT_TRUE(ink(draw(overlay, frame, &withDate)).isEmpty());
}

TEST_F(Overlay, WhenModesShowTheTextOnTheFramesTheRulesSay)
{
    SetDisplayLineTemplates(QStringLiteral("00"), QString()); // visible whatever the record
    const TDateTime t0 = at(2024, 7, 8, 10, 0, 0);
    const TDateTime second = 1.0 / 86400;
    // Frame i of a run: t0 + i/10 s, unless a case changes it.
    struct Case {
        const char* name;
        int when;
        double seconds; // duration; < 0 leaves the default 125 frames
        int frames;
        std::function<bool(int, TDVFrameInfo&)> record; // false: the frame has no record
        std::set<int> shown;
    };
    const auto steady = [&](int i, TDVFrameInfo& info) {
        info = dated(t0 + (i / 10) * second);
        return true;
    };
    const auto range = [](int first, int last) {
        std::set<int> s;
        for (int i = first; i <= last; ++i) s.insert(i);
        return s;
    };
    std::set<int> twoRuns = range(0, 4);
    for (int i = 10; i <= 14; ++i) twoRuns.insert(i);
    const Case cases[] = {
        {"permanent", 0, 0.2, 20, steady, range(0, 19)},
        {"once: 123 frames of 125", 1, -1, 130, steady, range(0, 122)},
        {"new scene: 1 s steps do not restart", 2, 0.2, 30, steady, range(0, 4)},
        {"new scene: a 3 s step restarts", 2, 0.2, 20,
         [&](int i, TDVFrameInfo& info) {
             info = dated(t0 + (i < 10 ? 0 : 3) * second);
             return true;
         },
         twoRuns},
        {"new scene: any step back restarts", 2, 0.2, 20,
         [&](int i, TDVFrameInfo& info) {
             info = dated(t0 - (i < 10 ? 0 : 1) * second);
             return true;
         },
         twoRuns},
        {"new scene: frames without a record forget the last date", 2, 0.2, 20,
         [&](int i, TDVFrameInfo& info) {
             info = dated(t0);
             return i < 8 || i >= 10;
         },
         twoRuns},
        {"new day: midnight restarts", 3, 0.2, 20,
         [&](int i, TDVFrameInfo& info) {
             info = dated(i < 10 ? at(2024, 7, 8, 23, 59, 59) : at(2024, 7, 9, 0, 0, 0));
             return true;
         },
         twoRuns},
        {"new day: same day of month a month later restarts", 3, 0.2, 20,
         [&](int i, TDVFrameInfo& info) {
             info = dated(i < 10 ? at(2024, 7, 8, 12, 0, 0) : at(2024, 8, 8, 12, 0, 0));
             return true;
         },
         twoRuns},
        {"new day: a jump within the day does not", 3, 0.2, 20,
         [&](int i, TDVFrameInfo& info) {
             info = dated(t0 + (i < 10 ? 0 : 3600) * second);
             return true;
         },
         range(0, 4)},
    };
    const QImage frame = blankFrame(160, 120);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tdv_Superposer overlay;
        overlay.SetPosX(500);
        overlay.SetPosY(500);
        ASSERT_TRUE(overlay.Start(160, 120, 400000));
        if (c.seconds >= 0) overlay.SetDuration(c.seconds);
        overlay.SetWhen(c.when);
        std::set<int> shown;
        for (int i = 0; i < c.frames; ++i) {
            TDVFrameInfo info;
            const bool hasRecord = c.record(i, info);
            if (!ink(draw(overlay, frame, hasRecord ? &info : nullptr)).isEmpty()) shown.insert(i);
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(Overlay, OutlineOfTwoPixelsSurroundsTheGlyphs)
{
    SetDisplayLineTemplates(QStringLiteral("Kalvio 1:02"), QStringLiteral("08/07/2024"));
    const QImage frame = blankFrame(720, 576);
    Tdv_Superposer plain;
    ASSERT_TRUE(plain.Start(720, 576, 400000));
    const QImage noBorder = draw(plain, frame, nullptr);

    Tdv_Superposer outlined;
    ASSERT_TRUE(outlined.Start(720, 576, 400000));
    outlined.SetBorderSize(2);
    EXPECT_EQ(outlined.BorderColor(), QColor(Qt::black));
    const QImage out = draw(outlined, frame, nullptr);

    // The outline widens the text by exactly its thickness on every side.
    const QRect glyphs = ink(noBorder);
    ASSERT_FALSE(glyphs.isEmpty());
    EXPECT_EQ(ink(out), glyphs.adjusted(-2, -2, 2, 2));

    // Around every fully drawn glyph pixel, up to 2 pixels away, the background is covered
    // (outline or glyph), and outline-coloured pixels are there.
    int glyphPixels = 0, outlinePixels = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QColor c = out.pixelColor(x, y);
            if (c == QColor(Qt::black)) ++outlinePixels;
            if (c != QColor(Qt::white)) continue;
            ++glyphPixels;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    ASSERT_NE(out.pixelColor(x + dx, y + dy), kBackground) << "at " << x + dx << "," << y + dy;
        }
    EXPECT_GT(glyphPixels, 100);
    EXPECT_GT(outlinePixels, glyphPixels / 2);

    outlined.SetBorderSize(9);
    EXPECT_EQ(outlined.BorderSize(), 5);
}

TEST_F(Overlay, AutomaticSizeFollowsTheFrameWidth)
{
    Tdv_Superposer overlay;
    EXPECT_TRUE(overlay.AutoSize());
    ASSERT_TRUE(overlay.Start(360, 288, 400000));
    EXPECT_EQ(overlay.FontSize(), -10);
    ASSERT_TRUE(overlay.Start(720, 576, 400000));
    EXPECT_EQ(overlay.FontSize(), -21);
    const int autoPixels = overlay.FontPixels();

    overlay.SetFont(QFont(QStringLiteral("Arial")), 16);
    EXPECT_FALSE(overlay.AutoSize());
    EXPECT_EQ(overlay.FontSize(), 16);
    EXPECT_LT(overlay.FontPixels(), autoPixels);
    ASSERT_TRUE(overlay.Start(360, 288, 400000));
    EXPECT_EQ(overlay.FontSize(), 16);

    // "auto" chosen while streaming takes the frame's size at once.
    overlay.SetFont(QFont(QStringLiteral("Arial")), -1);
    EXPECT_TRUE(overlay.AutoSize());
    EXPECT_EQ(overlay.FontSize(), -10);
}

TEST_F(Overlay, DurationCountsFramesOfTheInput)
{
    Tdv_Superposer overlay;
    EXPECT_EQ(overlay.DurationFrames(), 125);
    EXPECT_EQ(overlay.Remaining(), 124);
    overlay.SetDuration(300); // frame duration not known yet: kept for the start
    EXPECT_EQ(overlay.DurationFrames(), 125);
    ASSERT_TRUE(overlay.Start(720, 576, 400000));
    EXPECT_EQ(overlay.DurationFrames(), 7500);
    EXPECT_EQ(overlay.Remaining(), 7499);
    ASSERT_TRUE(overlay.Start(720, 480, 333667));
    overlay.SetDuration(5);
    EXPECT_EQ(overlay.DurationFrames(), 150); // 5 s at 29.97 frames/s, rounded
    EXPECT_EQ(overlay.Remaining(), 149);
    overlay.SetWhen(2);
    EXPECT_EQ(overlay.Remaining(), 149);
}

TEST_F(Overlay, DeinterlacedOutputAndStillImageHandshake)
{
    // A combed picture: odd rows white, even rows black; no text.
    QImage combed(64, 48, QImage::Format_BGR888);
    for (int y = 0; y < combed.height(); ++y)
        for (int x = 0; x < combed.width(); ++x) combed.setPixelColor(x, y, y % 2 ? Qt::white : Qt::black);
    QImage deinterlaced = combed.copy();
    DeinterlaceFrame(deinterlaced.bits(), int(deinterlaced.bytesPerLine()), 64, 48);
    ASSERT_FALSE(deinterlaced == combed);

    Tdv_Superposer overlay;
    overlay.SetActive(false);
    std::atomic<bool> shownFlag{true};
    int wakeUps = 0;
    overlay.SetFrameShownFlag(&shownFlag);
    overlay.OnFrameShown = [&] { ++wakeUps; };
    ASSERT_TRUE(overlay.Start(64, 48, 400000));

    // The flag is set: the output is the frame as it is, the still image is not touched.
    QImage out = draw(overlay, combed, nullptr);
    EXPECT_TRUE(out == combed);
    EXPECT_EQ(wakeUps, 0);
    EXPECT_FALSE(overlay.StillImage() == deinterlaced);

    // A seek clears it: the next frame refreshes the still image (deinterlaced) and wakes once.
    shownFlag = false;
    out = draw(overlay, combed, nullptr);
    EXPECT_TRUE(out == combed);
    EXPECT_TRUE(shownFlag);
    EXPECT_EQ(wakeUps, 1);
    EXPECT_TRUE(overlay.StillImage() == deinterlaced);
    draw(overlay, combed, nullptr);
    EXPECT_EQ(wakeUps, 1);

    // DrawStill stretches the still image into the picture it is given.
    QImage half(32, 24, QImage::Format_RGB32);
    half.fill(Qt::red);
    overlay.DrawStill(half);
    EXPECT_EQ(half.pixelColor(5, 5), deinterlaced.pixelColor(10, 10));
    EXPECT_EQ(ink(half).isEmpty(), false);

    // Deinterlaced output: the picture written is the deinterlaced one.
    overlay.SetDeinterlace(true);
    out = draw(overlay, combed, nullptr);
    EXPECT_TRUE(out == deinterlaced);

    // A frame that cannot be drawn still releases the wait.
    shownFlag = false;
    EXPECT_FALSE(overlay.Transform(nullptr, 0, nullptr, 0, nullptr));
    EXPECT_TRUE(shownFlag);
    EXPECT_EQ(wakeUps, 2);
    EXPECT_EQ(overlay.FrameCount(), 4);
}

TEST_F(Overlay, DrawStillDeinterlacedTakesTheLastPictureDrawn)
{
    QImage combed(40, 20, QImage::Format_BGR888);
    for (int y = 0; y < combed.height(); ++y)
        for (int x = 0; x < combed.width(); ++x) combed.setPixelColor(x, y, y % 2 ? Qt::white : Qt::black);
    QImage deinterlaced = combed.copy();
    DeinterlaceFrame(deinterlaced.bits(), int(deinterlaced.bytesPerLine()), 40, 20);

    Tdv_Superposer overlay;
    overlay.SetActive(false);
    ASSERT_TRUE(overlay.Start(40, 20, 400000));
    draw(overlay, combed, nullptr); // no flag: the still image stays as it was
    QImage still(40, 20, QImage::Format_BGR888);
    overlay.DrawStill(still);
    EXPECT_FALSE(still == deinterlaced);
    overlay.DrawStillDeinterlaced(still);
    EXPECT_TRUE(still == deinterlaced);
}

namespace {

// BT.601 limited range, as the DV decoder and videoconvert use it.
double lumaOf(double r, double g, double b) { return 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255; }

uint8_t byte(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// A planar YUV picture with its own storage.
struct PlanarPicture {
    int width = 0, height = 0, shiftX = 1, shiftY = 1;
    std::vector<uint8_t> planes[3];
    int cw() const { return (width + (1 << shiftX) - 1) >> shiftX; }
    int ch() const { return (height + (1 << shiftY) - 1) >> shiftY; }
    uint8_t& y(int x, int row) { return planes[0][size_t(row) * width + x]; }
    uint8_t& c(int p, int x, int row) { return planes[p][size_t(row >> shiftY) * cw() + (x >> shiftX)]; }
    Tdv_Superposer::TPlanarFrame frame()
    {
        Tdv_Superposer::TPlanarFrame f;
        f.planes[0] = planes[0].data(), f.planes[1] = planes[1].data(), f.planes[2] = planes[2].data();
        f.strides[0] = width, f.strides[1] = f.strides[2] = cw();
        f.chromaShiftX = shiftX, f.chromaShiftY = shiftY;
        return f;
    }
};

// The picture in YUV by the plain formulas, chroma taken at each block's top-left pixel.
PlanarPicture toPlanar(const QImage& image, int shiftX, int shiftY)
{
    PlanarPicture p;
    p.width = image.width(), p.height = image.height(), p.shiftX = shiftX, p.shiftY = shiftY;
    p.planes[0].resize(size_t(p.width) * p.height);
    p.planes[1].resize(size_t(p.cw()) * p.ch());
    p.planes[2].resize(size_t(p.cw()) * p.ch());
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const QColor c = image.pixelColor(x, y);
            const double r = c.red(), g = c.green(), b = c.blue();
            p.y(x, y) = byte(lumaOf(r, g, b));
            p.c(1, x, y) = byte(128 + (-37.797 * r - 74.203 * g + 112 * b) / 255);
            p.c(2, x, y) = byte(128 + (112 * r - 93.786 * g - 18.214 * b) / 255);
        }
    return p;
}

QImage toBGR(PlanarPicture& p)
{
    QImage image(p.width, p.height, QImage::Format_BGR888);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double l = 1.164 * (p.y(x, y) - 16), u = p.c(1, x, y) - 128, v = p.c(2, x, y) - 128;
            image.setPixelColor(x, y,
                                QColor(byte(l + 1.596 * v), byte(l - 0.392 * u - 0.813 * v), byte(l + 2.017 * u)));
        }
    return image;
}

// Luma of every pixel of a BGR picture.
std::vector<double> lumaPlane(const QImage& image)
{
    std::vector<double> out(size_t(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            out[size_t(y) * image.width() + x] = lumaOf(c.red(), c.green(), c.blue());
        }
    return out;
}

// Pixels whose luma moved by more than `threshold`.
QRect changed(const std::vector<double>& before, const std::vector<double>& after, int width, double threshold)
{
    QRect box;
    for (size_t i = 0; i < before.size(); ++i)
        if (std::abs(after[i] - before[i]) > threshold) box |= QRect(int(i % width), int(i / width), 1, 1);
    return box;
}

} // namespace

// The conversions draw into the decoder's planar frames: the same text must land in the same
// place as on a BGR picture, from the frame's own record, and nothing away from it may change.
TEST_F(Overlay, PlanarFramesGetTheTextOfTheBGRPath)
{
    struct Case {
        const char* name;
        int shiftX, shiftY, width, height, border, alignment;
    } const cases[] = {
        {"I420", 1, 1, 720, 576, 0, 2},          {"Y41B", 2, 0, 720, 480, 0, 1},
        {"Y42B", 1, 0, 720, 480, 2, 0},          {"I420 outlined, subtitle", 1, 1, 720, 576, 2, 3},
        {"Y41B outlined", 2, 0, 720, 480, 3, 2},
    };
    SetDisplayDateFormats(QStringLiteral("dd/mm/yyyy"), QStringLiteral("hh:nn:ss"));
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // A gradient, so that a pixel written back unchanged cannot pass for one left alone.
        QImage frame(t.width, t.height, QImage::Format_BGR888);
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x)
                frame.setPixelColor(x, y, QColor(40 + (x * 7 + y) % 150, 50 + (x + 3 * y) % 120, 60 + (x ^ y) % 140));
        Tdv_Superposer bgr, planar;
        for (Tdv_Superposer* o : {&bgr, &planar}) {
            ASSERT_TRUE(o->Start(t.width, t.height, 400000));
            o->SetPosX(600);
            o->SetPosY(880);
            o->SetAlignment(t.alignment);
            o->SetBorderSize(t.border);
        }
        // Two frames one second apart: the second must show its own time, not the first's.
        const TDVFrameInfo first = dated(at(2024, 7, 8, 23, 59, 58)), second = dated(at(2024, 7, 8, 23, 59, 59));
        PlanarPicture original = toPlanar(frame, t.shiftX, t.shiftY), work = original;
        QImage drawn;
        for (const TDVFrameInfo* info : {&first, &second}) {
            drawn = draw(bgr, frame, info);
            work = original;
            ASSERT_TRUE(planar.TransformPlanar(work.frame(), info));
        }

        const std::vector<double> base = lumaPlane(frame), bgrLuma = lumaPlane(drawn);
        const std::vector<double> planarBase = lumaPlane(toBGR(original));
        const std::vector<double> planarLuma = lumaPlane(toBGR(work));
        const QRect expected = changed(base, bgrLuma, t.width, 24);
        const QRect got = changed(planarBase, planarLuma, t.width, 24);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_NEAR(got.left(), expected.left(), 2);
        EXPECT_NEAR(got.top(), expected.top(), 2);
        EXPECT_NEAR(got.right(), expected.right(), 2);
        EXPECT_NEAR(got.bottom(), expected.bottom(), 2);

        // The glyphs themselves: where one picture is strongly inked, so is the other.
        int inked = 0, mismatched = 0;
        for (size_t i = 0; i < base.size(); ++i) {
            const bool a = std::abs(bgrLuma[i] - base[i]) > 80, b = std::abs(planarLuma[i] - planarBase[i]) > 80;
            inked += a;
            if (a != b && std::abs(bgrLuma[i] - planarLuma[i]) > 40) ++mismatched;
        }
        EXPECT_GT(inked, 200);
        EXPECT_LE(mismatched, inked / 100) << "of " << inked;

        // Away from the text (two chroma blocks and more), every byte of every plane is the source's.
        const QRect keep = expected.adjusted(-8, -4, 8, 4);
        for (int p = 0; p < 3; ++p) {
            const int sx = p ? t.shiftX : 0, sy = p ? t.shiftY : 0;
            const int w = p ? work.cw() : t.width, h = p ? work.ch() : t.height;
            int differing = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (!keep.intersects(QRect(x << sx, y << sy, 1 << sx, 1 << sy))
                        && work.planes[p][size_t(y) * w + x] != original.planes[p][size_t(y) * w + x])
                        ++differing;
            EXPECT_EQ(differing, 0) << "plane " << p;
        }
    }
}
