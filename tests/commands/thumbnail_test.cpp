#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "commands/scenepreparer.h"
#include "scenes/sceneclass.h"

using namespace kalvio;

namespace {

// A picture in four coloured quarters: red, green on top; blue, white below.
QImage Quarters(QImage::Format format)
{
    QImage picture(64, 48, format);
    QPainter p(&picture);
    p.fillRect(0, 0, 32, 24, Qt::red);
    p.fillRect(32, 0, 32, 24, Qt::green);
    p.fillRect(0, 24, 32, 24, Qt::blue);
    p.fillRect(32, 24, 32, 24, Qt::white);
    return picture;
}

// The B, G, R bytes of the thumbnail's pixel (x, y), y counted from the top of the picture.
QColor Pixel(const TThumbnail& t, int x, int y)
{
    const auto* p =
        reinterpret_cast<const uchar*>(t.Bits.constData()) + qsizetype(t.Height - 1 - y) * t.Stride() + x * 3;
    return QColor(p[2], p[1], p[0]);
}

} // namespace

TEST(DrawThumbnail, StretchesThePictureIntoABottomUpBgrBitmap)
{
    for (const QImage::Format format : {QImage::Format_BGR888, QImage::Format_RGB32, QImage::Format_RGB888}) {
        SCOPED_TRACE(int(format));
        TThumbnail t;
        t.Width = 10; // rows of 30 bytes padded to 32
        t.Height = 6;
        DrawThumbnail(t, Quarters(format));
        ASSERT_EQ(t.Bits.size(), 32 * 6);
        EXPECT_EQ(Pixel(t, 0, 0), QColor(Qt::red));
        EXPECT_EQ(Pixel(t, 9, 0), QColor(Qt::green));
        EXPECT_EQ(Pixel(t, 0, 5), QColor(Qt::blue));
        EXPECT_EQ(Pixel(t, 9, 5), QColor(Qt::white));
    }
}

TEST(DrawThumbnail, EachPixelIsTheMeanOfThoseItCovers)
{
    struct Case {
        const char* name;
        QSize picture, thumbnail;
        QColor expected;
    };
    // Columns alternately black and white: a thumbnail narrower by half or more is grey; one as
    // wide, or wider, shows the columns themselves.
    const Case cases[] = {
        {"half", {8, 4}, {4, 2}, QColor(128, 128, 128)},
        {"whole", {8, 4}, {1, 1}, QColor(128, 128, 128)},
        {"same", {8, 4}, {8, 4}, QColor(Qt::black)},
        {"wider", {8, 4}, {16, 4}, QColor(Qt::black)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(c.picture, QImage::Format_BGR888);
        for (int x = 0; x < picture.width(); ++x)
            for (int y = 0; y < picture.height(); ++y) picture.setPixelColor(x, y, x % 2 ? Qt::white : Qt::black);
        TThumbnail t;
        t.Width = c.thumbnail.width();
        t.Height = c.thumbnail.height();
        DrawThumbnail(t, picture);
        EXPECT_EQ(Pixel(t, 0, 0), c.expected);
        EXPECT_EQ(Pixel(t, 0, t.Height - 1), c.expected);
    }
}

TEST(DrawThumbnail, LeavesTheThumbnailWithoutAPictureOrASize)
{
    TThumbnail empty;
    DrawThumbnail(empty, Quarters(QImage::Format_BGR888));
    EXPECT_TRUE(empty.Bits.isEmpty());

    TThumbnail sized;
    sized.Create(4, 4);
    const QByteArray before = sized.Bits;
    DrawThumbnail(sized, QImage());
    EXPECT_EQ(sized.Bits, before);
}
