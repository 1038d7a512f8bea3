// The video window's picture in the window system's own pixel format (32-bit RGB) at the size it
// is painted, so that the painter only copies it.
#pragma once

#include <QImage>
#include <QSize>

namespace kalvio {

// `picture` in 32-bit RGB at `size`, into `out`'s own pixels when it has them and the size fits.
// At its own size the pixels are those QImage::convertToFormat gives; at another, each pixel of
// `out` takes the picture's pixel under its centre.
void ToRgb32(const QImage& picture, QImage& out, QSize size);

} // namespace kalvio
