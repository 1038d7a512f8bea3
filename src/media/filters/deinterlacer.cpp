/*
 * Removes interlace combing from packed BGR pictures and wraps that work as an in-place GStreamer
 * transform. Even rows are kept as they are; an odd row changes only at pixels that stand out from
 * both neighbouring rows, where the average of those rows replaces them. Control runs from caps
 * negotiation, which gives the picture size to the filter through Start, to one Transform call per
 * buffer on the mapped plane. Start must succeed before a buffer is accepted, and the element
 * keeps a flag for that.
 */
#include "media/filters/deinterlacer.h"

#include <cstring>
#include <vector>

#include <gst/base/gstbasetransform.h>
#include <gst/video/video.h>

#include "media/filters/elements.h"

namespace kalvio {

namespace {

// The comb test of one pixel (BGR order) against the pixels above and below.
inline bool combed(const uint8_t* above, const uint8_t* pixel, const uint8_t* below)
{
    // Each product is positive when both neighbours lie on the same side of the pixel and negative
    // on a steady vertical ramp. With all channels at 100 between rows at 120 the sum is 3*400 +
    // 6*400 + 400 = 4000; between 80 and 120 it is -4000. The extreme, 10*255*255, fits easily in
    // an int.
    const int b = pixel[0], g = pixel[1], r = pixel[2];
    const int v =
        3 * (above[2] - r) * (below[2] - r) + 6 * (above[1] - g) * (below[1] - g) + 1 * (above[0] - b) * (below[0] - b);
    return v >= DeinterlaceThreshold;
}

} // namespace

// Strides are in bytes and may exceed the three bytes per pixel that are processed, so row padding
// is left alone. Null pointers or empty sizes make it return without touching dst.
void DeinterlaceFrame(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int width, int height)
{
    if (!src || !dst || width <= 0 || height <= 0) return;
    const size_t rowBytes = size_t(width) * 3;
    // The loop below writes replaced pixels only, so a separate destination needs the whole
    // picture first. When source and destination are the same picture there is nothing to copy,
    // and memcpy must not be given overlapping rows.
    if (src != dst || srcStride != dstStride)
        for (int y = 0; y < height; ++y)
            std::memcpy(dst + ptrdiff_t(y) * dstStride, src + ptrdiff_t(y) * srcStride, rowBytes);

    // Only the odd rows above the last one change, and only from the even rows around them, which
    // never change: one row of the comb mask at a time is enough.
    std::vector<uint8_t> comb(size_t(width), 0);
    // The bound guarantees a row below: for height 480 the last row treated is 477, and row 479
    // stays as it is. Pictures of one or two rows pass unchanged.
    for (int y = 1; y < height - 1; y += 2) {
        const uint8_t* above = src + ptrdiff_t(y - 1) * srcStride;
        const uint8_t* row = src + ptrdiff_t(y) * srcStride;
        const uint8_t* below = src + ptrdiff_t(y + 1) * srcStride;
        // The mask of the row is completed before any pixel is written. In place, out and row are
        // the same memory, so testing while writing would judge the left neighbour by its replaced
        // value.
        for (int x = 0; x < width; ++x) comb[size_t(x)] = combed(above + 3 * x, row + 3 * x, below + 3 * x);
        uint8_t* out = dst + ptrdiff_t(y) * dstStride;
        for (int x = 0; x < width; ++x) {
            if (!comb[size_t(x)]) continue;
            // The bounds checks keep the lookups inside the row at both ends. For a mask 0 1 0 1
            // 1, the pixel at 1 is dropped and those at 3 and 4 are replaced; a picture one pixel
            // wide never changes.
            const bool kept = (x > 0 && comb[size_t(x - 1)]) || (x < width - 1 && comb[size_t(x + 1)]);
            if (!kept) continue; // an isolated combed pixel is noise, not motion
            // The sum is computed as int, so it can't wrap at 255; the halving rounds down, 101
            // and 104 giving 102.
            for (int c = 0; c < 3; ++c) out[3 * x + c] = uint8_t((above[3 * x + c] + below[3 * x + c]) / 2);
        }
    }
}

// In-place form: passing the same pointer and stride twice makes the full version skip its copy.
void DeinterlaceFrame(uint8_t* picture, int stride, int width, int height)
{
    DeinterlaceFrame(picture, stride, picture, stride, width, height);
}

// Stores the size that later Transform calls rely on. A refused size leaves the previous one in
// place.
bool Tdv_deinter::Start(int width, int height)
{
    if (width <= 0 || height <= 0) return false;
    width_ = width;
    height_ = height;
    return true;
}

bool Tdv_deinter::Transform(uint8_t* picture, int stride)
{
    // A row must hold three bytes per pixel, so a width of 720 needs a stride of at least 2160.
    // This also refuses negative strides, that is, bottom-up pictures.
    if (!picture || width_ <= 0 || stride < width_ * 3) return false;
    DeinterlaceFrame(picture, stride, width_, height_);
    return true;
}

} // namespace kalvio

// ---------------------------------------------------------------------------------------------
// The element: in place on BGR pictures, owning its Tdv_deinter.

using namespace kalvio;

// GObject allocates this as raw zeroed memory and runs no C++ constructors, hence the plain
// pointer. The parent must stay first for the casts between the types to hold.
struct KalvioDeinter {
    GstBaseTransform parent;
    // Owned: created in the instance init and deleted in finalize.
    Tdv_deinter* deinter;
    GstVideoInfo info;
    // TRUE only while the last caps were both parsed and accepted by Start; info may be used for
    // mapping only then.
    gboolean hasInfo;
};
struct KalvioDeinterClass {
    GstBaseTransformClass parent_class;
};

G_DEFINE_TYPE(KalvioDeinter, kalvio_deinter, GST_TYPE_BASE_TRANSFORM)

namespace {

GstStaticPadTemplate deinterSinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw,format=BGR"));
GstStaticPadTemplate deinterSrcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw,format=BGR"));

KalvioDeinter* asDeinter(gpointer p) { return reinterpret_cast<KalvioDeinter*>(p); }

// Start runs only if the caps parse. Either failure clears hasInfo, which refuses the caps and
// also stops later buffers.
gboolean deinterSetCaps(GstBaseTransform* trans, GstCaps* incaps, GstCaps*)
{
    auto* self = asDeinter(trans);
    self->hasInfo = gst_video_info_from_caps(&self->info, incaps)
                    && self->deinter->Start(GST_VIDEO_INFO_WIDTH(&self->info), GST_VIDEO_INFO_HEIGHT(&self->info));
    return self->hasInfo;
}

GstFlowReturn deinterTransformIp(GstBaseTransform* trans, GstBuffer* buffer)
{
    auto* self = asDeinter(trans);
    if (!self->hasInfo) return GST_FLOW_NOT_NEGOTIATED;
    GstVideoFrame frame;
    // Mapping for reading and writing is needed because the filter compares rows and writes its
    // result into the same buffer.
    if (!gst_video_frame_map(&frame, &self->info, buffer, GST_MAP_READWRITE)) {
        GST_ELEMENT_ERROR(trans, STREAM, FAILED, ("Image illisible"), (nullptr));
        return GST_FLOW_ERROR;
    }
    // The stride is taken from the mapped frame, since a buffer may carry its own layout,
    // different from the default for the caps.
    const bool ok = self->deinter->Transform(static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                                             GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
    // Unmapped before the result is looked at, so the error path releases the frame too.
    gst_video_frame_unmap(&frame);
    if (!ok) {
        GST_ELEMENT_ERROR(trans, STREAM, FAILED, ("Image illisible"), (nullptr));
        return GST_FLOW_ERROR;
    }
    return GST_FLOW_OK;
}

void deinterFinalize(GObject* object)
{
    delete asDeinter(object)->deinter;
    asDeinter(object)->deinter = nullptr;
    // The parent's finalize comes last, once this type's own field is released.
    G_OBJECT_CLASS(kalvio_deinter_parent_class)->finalize(object);
}

} // namespace

static void kalvio_deinter_class_init(KalvioDeinterClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = deinterFinalize;
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, Tdv_deinter::FilterName, "Filter/Effect/Video/Deinterlace",
                                          "Motion-adaptive deinterlacing of DV pictures", Tdv_deinter::ClassId);
    gst_element_class_add_static_pad_template(element, &deinterSinkTemplate);
    gst_element_class_add_static_pad_template(element, &deinterSrcTemplate);
    auto* base = GST_BASE_TRANSFORM_CLASS(klass);
    base->set_caps = deinterSetCaps;
    base->transform_ip = deinterTransformIp;
    // Input and output caps are the same here, so TRUE would make the base class pass buffers on
    // without calling transform_ip.
    base->passthrough_on_same_caps = FALSE;
}

static void kalvio_deinter_init(KalvioDeinter* self)
{
    self->deinter = new Tdv_deinter;
    self->hasInfo = FALSE;
    gst_video_info_init(&self->info);
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), TRUE);
}

GType kalvio::DeinterlaceType() { return kalvio_deinter_get_type(); }
