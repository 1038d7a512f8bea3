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
    const auto* p = reinterpret_cast<const uchar*>(t.Bits.constData()) + qsizetype(t.Height - 1 - y) * t.Stride() + x * 3;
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
