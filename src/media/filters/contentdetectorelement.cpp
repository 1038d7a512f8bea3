// The content scene detector as an element: video/x-raw in BGR, or planar I420, Y42B or Y41B
// (what the DV decoder gives: no picture conversion needed), in place; property
// "detector" (a TSceneDetectContenu*, owned by the module that made it). The frame index of a
// picture comes from the buffer itself (its time and the frame rate, or its offset), so queues
// and threaded decoders upstream cannot shift it.
#include "media/filters/elements.h"

#include <gst/base/gstbasetransform.h>
#include <gst/video/video.h>

#include "analysis/contentdetector.h"

using namespace kalvio;

// GObject allocates this zero-filled and runs no C++ constructor, so the fields stay plain data.
// The parent must come first, because the casts between base and element rely on a shared address.
struct KalvioContenuDetect {
    GstBaseTransform parent;
    // Borrowed: nothing here frees it. While it is null, pictures pass through unexamined.
    TSceneDetectContenu* detector;
    GstVideoInfo info;
    gboolean hasInfo;
    gint64 lastIndex;
};
struct KalvioContenuDetectClass {
    GstBaseTransformClass parent_class;
};

// Generates the type registration, which expects the class_init and init functions below under
// exactly these names and outside the unnamed namespace.
G_DEFINE_TYPE(KalvioContenuDetect, kalvio_contenu_detect, GST_TYPE_BASE_TRANSFORM)

namespace {

// Starts at 1 because GObject reserves property id 0.
enum { PROP_DETECTOR = 1 };

// Both pads share these caps since the picture leaves unchanged. contenuTransformIp treats
// whatever is not BGR as three planes, so a format with another layout needs its own branch there.
#define CONTENU_CAPS "video/x-raw,format={BGR,I420,Y42B,Y41B}"
GstStaticPadTemplate bgrSinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(CONTENU_CAPS));
GstStaticPadTemplate bgrSrcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(CONTENU_CAPS));

KalvioContenuDetect* asContenu(gpointer p) { return reinterpret_cast<KalvioContenuDetect*>(p); }

void contenuSetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    if (id == PROP_DETECTOR)
        asContenu(object)->detector = static_cast<TSceneDetectContenu*>(g_value_get_pointer(value));
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

void contenuGetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    if (id == PROP_DETECTOR)
        g_value_set_pointer(value, asContenu(object)->detector);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

// Runs before streaming begins, so a restarted element counts from 0 again when buffers carry
// neither time nor offset.
gboolean contenuStart(GstBaseTransform* trans)
{
    asContenu(trans)->lastIndex = -1;
    return TRUE;
}

gboolean contenuStop(GstBaseTransform* trans)
{
    if (auto* d = asContenu(trans)->detector) d->Stop();
    return TRUE;
}

// The output caps are ignored because they equal the input's in passthrough. Returning false
// refuses caps that cannot be parsed.
gboolean contenuSetCaps(GstBaseTransform* trans, GstCaps* incaps, GstCaps*)
{
    auto* self = asContenu(trans);
    self->hasInfo = gst_video_info_from_caps(&self->info, incaps);
    return self->hasInfo;
}

// The frame number of a picture: its presentation time at the stream's frame rate, else the
// offset the demuxer gave it, else the one after the previous picture.
gint64 frameIndexOf(KalvioContenuDetect* self, GstBuffer* buffer)
{
    const gint num = GST_VIDEO_INFO_FPS_N(&self->info), den = GST_VIDEO_INFO_FPS_D(&self->info);
    // Rounds because timestamps are cut to whole nanoseconds: at 30000/1001, frame 1 starts at
    // 33366666 ns, which gives 0.99999998 and would truncate to 0.
    if (GST_BUFFER_PTS_IS_VALID(buffer) && num > 0 && den > 0)
        return gint64(gst_util_uint64_scale_round(GST_BUFFER_PTS(buffer), guint64(num), guint64(den) * GST_SECOND));
    if (GST_BUFFER_OFFSET_IS_VALID(buffer)) return gint64(GST_BUFFER_OFFSET(buffer));
    return self->lastIndex + 1;
}

GstFlowReturn contenuTransformIp(GstBaseTransform* trans, GstBuffer* buffer)
{
    auto* self = asContenu(trans);
    if (!self->detector || !self->hasInfo) return GST_FLOW_OK;
    const gint64 index = frameIndexOf(self, buffer);
    // Stored before mapping, so a picture that cannot be mapped still advances the fallback count.
    self->lastIndex = index;
    GstVideoFrame frame;
    // A failed mapping costs only the analysis of this picture; the buffer still flows on.
    if (!gst_video_frame_map(&frame, &self->info, buffer, GST_MAP_READ)) return GST_FLOW_OK;
    const int width = GST_VIDEO_FRAME_WIDTH(&frame), height = GST_VIDEO_FRAME_HEIGHT(&frame);
    if (GST_VIDEO_FRAME_FORMAT(&frame) == GST_VIDEO_FORMAT_BGR) {
        self->detector->Transform(static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), width, height,
                                  GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), index);
    } else {
        const uint8_t* planes[3];
        ptrdiff_t strides[3];
        for (int i = 0; i < 3; ++i) {
            planes[i] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, i));
            strides[i] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, i);
        }
        // The subsampling values are shifts, not divisors: I420 gives 1 and 1, Y42B 1 and 0, Y41B
        // 2 and 0, so a 720-pixel Y41B row has 720 >> 2 = 180 chroma samples. Component 1 speaks
        // for both chroma planes.
        const GstVideoFormatInfo* format = frame.info.finfo;
        self->detector->TransformPlanar(planes, strides, width, height, GST_VIDEO_FORMAT_INFO_W_SUB(format, 1),
                                        GST_VIDEO_FORMAT_INFO_H_SUB(format, 1), index);
    }
    // The plane pointers die here, so the detector must be done with them when its call returns.
    gst_video_frame_unmap(&frame);
    return GST_FLOW_OK;
}

} // namespace

static void kalvio_contenu_detect_class_init(KalvioContenuDetectClass* klass)
{
    auto* gobject = G_OBJECT_CLASS(klass);
    gobject->set_property = contenuSetProperty;
    gobject->get_property = contenuGetProperty;
    g_object_class_install_property(
        gobject, PROP_DETECTOR,
        g_param_spec_pointer("detector", "detector", "TSceneDetectContenu*", GParamFlags(G_PARAM_READWRITE)));
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, TSceneDetectContenu::FilterName, "Filter/Analyzer/Video",
                                          "Content scene detector", CONTENU_CLASS_ID);
    gst_element_class_add_static_pad_template(element, &bgrSinkTemplate);
    gst_element_class_add_static_pad_template(element, &bgrSrcTemplate);
    auto* base = GST_BASE_TRANSFORM_CLASS(klass);
    base->start = contenuStart;
    base->stop = contenuStop;
    base->set_caps = contenuSetCaps;
    base->transform_ip = contenuTransformIp;
    // The instances run in passthrough, where the base class calls transform_ip only if this is
    // set; without it the detector would see no pictures.
    base->transform_ip_on_passthrough = TRUE;
}

static void kalvio_contenu_detect_init(KalvioContenuDetect* self)
{
    self->detector = nullptr;
    self->hasInfo = FALSE;
    self->lastIndex = -1;
    gst_video_info_init(&self->info);
    // Passthrough forwards the same buffer without needing it writable, which is why the transform
    // maps it for reading only.
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), TRUE);
}

// The first call registers the type; later calls return the same id.
GType kalvio::ContenuDetectType() { return kalvio_contenu_detect_get_type(); }
