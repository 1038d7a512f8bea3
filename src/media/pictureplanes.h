// The planes of a mapped planar picture, in the forms the segment coder, the content detector and
// the overlay take them.
#pragma once

#include <cstddef>
#include <cstdint>

#include <gst/video/video.h>

#include "analysis/overlay.h"
#include "dv/dvsegment.h"

namespace kalvio {

// Plane i's first byte and stride, i = 0 … 2.
struct TPlanes {
    const uint8_t* planes[3] = {};
    ptrdiff_t strides[3] = {};
};

inline TPlanes PlanesOf(const GstVideoFrame& picture)
{
    TPlanes p;
    for (int i = 0; i < 3; ++i) {
        p.planes[i] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&picture, i));
        p.strides[i] = GST_VIDEO_FRAME_PLANE_STRIDE(&picture, i);
    }
    return p;
}

// A DV decoder's picture (luma, Cb, Cr) for the segment coder.
inline TDVPicture DVPictureOf(const GstVideoFrame& picture)
{
    const TPlanes p = PlanesOf(picture);
    TDVPicture d;
    d.y = p.planes[0];
    d.u = p.planes[1];
    d.v = p.planes[2];
    d.yStride = int(p.strides[0]);
    d.cStride = int(p.strides[1]);
    return d;
}

// A picture mapped for writing, for the overlay to draw into in place.
inline Tdv_Superposer::TPlanarFrame OverlayPlanesOf(const GstVideoFrame& picture)
{
    Tdv_Superposer::TPlanarFrame planes;
    for (int p = 0; p < 3; ++p) {
        planes.planes[p] = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&picture, p));
        planes.strides[p] = GST_VIDEO_FRAME_PLANE_STRIDE(&picture, p);
    }
    planes.chromaShiftX = GST_VIDEO_FORMAT_INFO_W_SUB(picture.info.finfo, 1);
    planes.chromaShiftY = GST_VIDEO_FORMAT_INFO_H_SUB(picture.info.finfo, 1);
    return planes;
}

} // namespace kalvio
