/*
 * Turns raw pictures into BGR by one of two routes, chosen anew whenever caps are set. bgrSetInfo
 * asks OwnBgrConversionFits about the input and output, then makes either the row threads for
 * TBgrConverter or a GstVideoConverter, and bgrTransformFrame follows that choice for each
 * picture. Caps must therefore come before the first picture; what they made lasts until the next
 * caps, the stop or the finalizing. bgrTransformCaps does the negotiating and leaves size and rate
 * alone, so only the format and the colour description can change.
 */
#include "media/filters/gstbgrconvert.h"

#include <gst/video/video.h>

#include <algorithm>
#include <thread>

#include "analysis/bgrconverter.h"
#include "analysis/parallelrows.h"
#include "media/filters/elementclass.h"
#include "media/filters/plugin.h"

using namespace kalvio;

// After bgrSetInfo succeeds, exactly one of rows and converter is set, and own tells which.
struct _KalvioBgrConvert {
    GstVideoFilter parent;
    guint threads; // under the object lock
    bool own;      // the pictures go through TBgrConverter
    // Goes to ConvertRows with each range of rows; it comes from n-threads and the height, not
    // from the number of threads in rows.
    int shares;
    kalvio::TParallelRows* rows;  // the threads that convert them
    GstVideoConverter* converter; // otherwise
};

G_DEFINE_TYPE(KalvioBgrConvert, kalvio_bgrconvert, GST_TYPE_VIDEO_FILTER)
GST_ELEMENT_REGISTER_DEFINE(kalviobgrconvert, BGRCONVERT_FACTORY, GST_RANK_NONE, KALVIO_TYPE_BGRCONVERT)

bool kalvio::OwnBgrConversionFits(const GstVideoInfo& in, const GstVideoInfo& out)
{
    // All conditions must hold, otherwise the library converts. The chroma test refuses a site
    // with either cosited bit: MPEG2 siting, cosited horizontally, fails, while an unknown site
    // has neither bit and passes. Mixed interlacing fails too, as only INTERLEAVED is accepted.
    const GstVideoFormat format = GST_VIDEO_INFO_FORMAT(&in);
    const auto cosited = GstVideoChromaSite(GST_VIDEO_CHROMA_SITE_H_COSITED | GST_VIDEO_CHROMA_SITE_V_COSITED);
    const int width = GST_VIDEO_INFO_WIDTH(&in), height = GST_VIDEO_INFO_HEIGHT(&in);
    return (format == GST_VIDEO_FORMAT_I420 || format == GST_VIDEO_FORMAT_Y41B)
           && GST_VIDEO_INFO_INTERLACE_MODE(&in) == GST_VIDEO_INTERLACE_MODE_INTERLEAVED
           && in.colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_BT601
           && in.colorimetry.range == GST_VIDEO_COLOR_RANGE_16_235 && (in.chroma_site & cosited) == 0
           && GST_VIDEO_INFO_FORMAT(&out) == GST_VIDEO_FORMAT_BGR && GST_VIDEO_INFO_WIDTH(&out) == width
           && GST_VIDEO_INFO_HEIGHT(&out) == height
           && TBgrConverter::Supports(format == GST_VIDEO_FORMAT_I420 ? TYuvPicture::Chroma420 : TYuvPicture::Chroma411,
                                      width, height);
}

namespace {

constexpr guint kDefaultThreads = 1;

// The same caps in BGR (towards the source) or in any format (towards the sink).
GstCaps* bgrTransformCaps(GstBaseTransform*, GstPadDirection direction, GstCaps* caps, GstCaps* filter)
{
    // One structure of the result comes from each structure of the caps. Colorimetry and chroma
    // site go along with the format because they describe the picture before conversion and would
    // tie the other side to it.
    GstCaps* result = gst_caps_new_empty();
    for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
        GstStructure* s = gst_structure_copy(gst_caps_get_structure(caps, i));
        gst_structure_remove_fields(s, "format", "colorimetry", "chroma-site", nullptr);
        // Caps of the sink pad ask what the source can give, which is BGR alone. In the other
        // direction the format stays absent, which allows any.
        if (direction == GST_PAD_SINK) gst_structure_set(s, "format", G_TYPE_STRING, "BGR", nullptr);
        // The merge takes over both the structure and the copied features, so neither is freed
        // here.
        result = gst_caps_merge_structure_full(result, s, gst_caps_features_copy(gst_caps_get_features(caps, i)));
    }
    if (filter) {
        // FIRST keeps the order of the filter, so the preference of the peer decides among the
        // formats.
        GstCaps* filtered = gst_caps_intersect_full(filter, result, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(result);
        result = filtered;
    }
    return result;
}

// Leaves both pointers null, so it can run at new caps, at the stop and again in the finalizer.
void freeConverter(KalvioBgrConvert* self)
{
    if (self->converter) gst_video_converter_free(self->converter);
    self->converter = nullptr;
    delete self->rows;
    self->rows = nullptr;
}

// Three threads convert a DV picture in a third of the time; the helpers wait between pictures.
constexpr int kConversionThreads = 3;

gboolean bgrSetInfo(GstVideoFilter* filter, GstCaps*, GstVideoInfo* in, GstCaps*, GstVideoInfo* out)
{
    auto* self = KALVIO_BGRCONVERT(filter);
    // Caps can change in mid-stream, so what the former ones made goes first.
    freeConverter(self);
    // Read once for these caps: a later change of n-threads counts from the next caps on.
    const guint threads = ReadLocked(self, self->threads);
    self->own = OwnBgrConversionFits(*in, *out);
    if (self->own) {
        self->shares = ConverterShares(int(threads), int(g_get_num_processors()), GST_VIDEO_INFO_HEIGHT(in));
        // The calling thread counts as one of the three, hence the minus one: four processors give
        // 2 helpers, two give 1, one gives 0. The inner maximum covers hardware_concurrency
        // returning 0 when it cannot tell.
        const int helpers =
            std::min<int>(kConversionThreads, int(std::max(1u, std::thread::hardware_concurrency()))) - 1;
        self->rows = new TParallelRows(helpers);
        return TRUE;
    }
    // The converter takes over the options structure.
    self->converter = gst_video_converter_new(
        in, out, gst_structure_new("options", GST_VIDEO_CONVERTER_OPT_THREADS, G_TYPE_UINT, threads, nullptr));
    return self->converter != nullptr;
}

GstFlowReturn bgrTransformFrame(GstVideoFilter* filter, GstVideoFrame* in, GstVideoFrame* out)
{
    auto* self = KALVIO_BGRCONVERT(filter);
    if (!self->own) {
        if (!self->converter) return GST_FLOW_NOT_NEGOTIATED;
        gst_video_converter_frame(self->converter, in, out);
        return GST_FLOW_OK;
    }
    TYuvPicture picture;
    picture.layout =
        GST_VIDEO_FRAME_FORMAT(in) == GST_VIDEO_FORMAT_I420 ? TYuvPicture::Chroma420 : TYuvPicture::Chroma411;
    picture.width = GST_VIDEO_FRAME_WIDTH(in);
    picture.height = GST_VIDEO_FRAME_HEIGHT(in);
    // OwnBgrConversionFits lets only I420 and Y41B come this way, and both have three planes.
    for (int p = 0; p < 3; ++p) {
        picture.planes[p] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(in, p));
        picture.strides[p] = GST_VIDEO_FRAME_PLANE_STRIDE(in, p);
    }
    auto* bgr = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(out, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(out, 0), shares = self->shares;
    // The lambda refers to locals of this call, so the last range has to be finished before Run
    // returns.
    self->rows->Run(picture.height,
                    [&](int first, int end) { TBgrConverter::ConvertRows(picture, shares, bgr, stride, first, end); });
    return GST_FLOW_OK;
}

gboolean bgrStop(GstBaseTransform* trans)
{
    freeConverter(KALVIO_BGRCONVERT(trans));
    return TRUE;
}

void bgrFinalize(GObject* object)
{
    // The parent's finalize comes last, since it frees the instance.
    freeConverter(KALVIO_BGRCONVERT(object));
    G_OBJECT_CLASS(kalvio_bgrconvert_parent_class)->finalize(object);
}

} // namespace

static void kalvio_bgrconvert_class_init(KalvioBgrConvertClass* klass)
{
    auto* object = G_OBJECT_CLASS(klass);
    object->finalize = bgrFinalize;
    InstallFieldProperty(object, 1,
                         g_param_spec_uint("n-threads", "Threads",
                                           "The threads of the converter whose bytes the pictures get", 0, G_MAXUINT,
                                           kDefaultThreads, GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)),
                         G_STRUCT_OFFSET(KalvioBgrConvert, threads));
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Kalvio BGR converter", "Filter/Converter/Video",
                                          "Converts the DV decoder's pictures to BGR", "Kalvio");
    AddPadTemplate(element, "sink", GST_PAD_SINK, GST_PAD_ALWAYS, "video/x-raw");
    AddPadTemplate(element, "src", GST_PAD_SRC, GST_PAD_ALWAYS, "video/x-raw,format=BGR");
    auto* trans = GST_BASE_TRANSFORM_CLASS(klass);
    trans->transform_caps = bgrTransformCaps;
    trans->stop = bgrStop;
    // BGR input is converted like the rest instead of being handed on as the same buffer.
    trans->passthrough_on_same_caps = FALSE;
    auto* video = GST_VIDEO_FILTER_CLASS(klass);
    video->set_info = bgrSetInfo;
    video->transform_frame = bgrTransformFrame;
}

static void kalvio_bgrconvert_init(KalvioBgrConvert* self)
{
    self->threads = kDefaultThreads;
    self->own = false;
    self->shares = 1;
    self->converter = nullptr;
    self->rows = nullptr;
}
