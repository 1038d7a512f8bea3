// kalviodvpatch: DV frames again from decoded pictures that were drawn on. Each picture carries
// the DV frame it was decoded from and the area drawn (KalvioSourceFrameMeta); the frame goes out
// with only the video segments that meet that area coded again from the picture, every other
// byte as it came. Pictures: 720×576 I420 decoded from 625/50 4:2:0 frames, 720×480 Y41B from
// 525/60 4:1:1 frames.
#include "media/filters/gstdvpatch.h"
#include <cstring>

#include <gst/gst.h>
#include <gst/video/video.h>

#include "dv/dvcodes.h"
#include "dv/dvsegment.h"
#include "media/filters/elementclass.h"
#include "media/filters/plugin.h"
#include "media/filters/framemeta.h"
#include "media/pictureplanes.h"

using namespace kalvio;

// Caps and pictures arrive on the sink pad, and each picture is finished within its own chain
// call. No frame is held back, so serialized events need no draining before they go on. The caps
// event has to come first: it fills info and hasInfo, which the chain function needs to map a
// picture and choose the video system, and it sends DV caps downstream in place of the raw ones.
// The outgoing caps come from the "caps" property, which another thread may set, hence the object
// lock around it alone.
struct _KalvioDvPatch {
    GstElement parent;
    GstPad* sink;
    GstPad* src;
    GstCaps* outCaps; // the DV caps the frames came with, under the object lock
    GstVideoInfo info;
    bool hasInfo;
};

G_DEFINE_TYPE(KalvioDvPatch, kalvio_dv_patch, GST_TYPE_ELEMENT)
GST_ELEMENT_REGISTER_DEFINE(kalviodvpatch, DVPATCH_FACTORY, GST_RANK_NONE, KALVIO_TYPE_DV_PATCH)

namespace {

enum { PROP_0, PROP_CAPS };

// Only the frame rate is left open. The rest of the code relies on this: the format alone tells
// 625/50 from 525/60, and the fallback caps can state a width of 720.
GstStaticPadTemplate patchSinkTemplate = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw, format = (string) I420, width = (int) 720, height = (int) 576; "
                    "video/x-raw, format = (string) Y41B, width = (int) 720, height = (int) 480"));
GstStaticPadTemplate patchSrcTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-dv, systemstream = (boolean) false"));

// Returns caps the caller must unref. The property is copied under the lock and used only when
// fixed, since a caps event cannot carry ranges or lists; otherwise caps are built from the
// picture's height and frame rate.
GstCaps* sourceCaps(KalvioDvPatch* self, const GstVideoInfo& info)
{
    GST_OBJECT_LOCK(self);
    GstCaps* caps = self->outCaps ? gst_caps_copy(self->outCaps) : nullptr;
    GST_OBJECT_UNLOCK(self);
    if (caps && gst_caps_is_fixed(caps)) return caps;
    if (caps) gst_caps_unref(caps);
    return gst_caps_new_simple("video/x-dv", "systemstream", G_TYPE_BOOLEAN, FALSE, "width", G_TYPE_INT, 720, "height",
                               G_TYPE_INT, GST_VIDEO_INFO_HEIGHT(&info), "framerate", GST_TYPE_FRACTION,
                               GST_VIDEO_INFO_FPS_N(&info), GST_VIDEO_INFO_FPS_D(&info), nullptr);
}

// The raw caps event ends here, because forwarding it would announce raw video on a DV pad. The
// property is read at this moment only, so a value set later waits for the next caps event.
gboolean patchSinkEvent(GstPad* pad, GstObject* parent, GstEvent* event)
{
    KalvioDvPatch* self = KALVIO_DV_PATCH(parent);
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        // The caps belong to the event, so they are parsed before it is released.
        if (!gst_video_info_from_caps(&self->info, caps)) {
            gst_event_unref(event);
            return FALSE;
        }
        self->hasInfo = true;
        gst_event_unref(event);
        GstCaps* out = sourceCaps(self, self->info);
        const gboolean ok = gst_pad_push_event(self->src, gst_event_new_caps(out));
        gst_caps_unref(out);
        return ok;
    }
    return gst_pad_event_default(pad, parent, event);
}

gboolean patchSinkQuery(GstPad* pad, GstObject* parent, GstQuery* query)
{
    if (GST_QUERY_TYPE(query) == GST_QUERY_ALLOCATION) return FALSE; // plain system memory
    return gst_pad_query_default(pad, parent, query);
}

// Consumes the picture buffer; an output buffer already allocated stays the caller's to release.
GstFlowReturn fail(KalvioDvPatch* self, GstBuffer* buffer)
{
    gst_buffer_unref(buffer);
    GST_ELEMENT_ERROR(self, STREAM, FAILED, ("Impossible d'incruster le texte dans l'image DV"), (nullptr));
    return GST_FLOW_ERROR;
}

GstFlowReturn patchChain(GstPad*, GstObject* parent, GstBuffer* buffer)
{
    KalvioDvPatch* self = KALVIO_DV_PATCH(parent);
    KalvioSourceFrameMeta* source = GetSourceFrameMeta(buffer);
    if (!self->hasInfo || !source || !source->frame) return fail(self, buffer);
    const TDVVideoSystem system =
        GST_VIDEO_INFO_FORMAT(&self->info) == GST_VIDEO_FORMAT_I420 ? TDVVideoSystem::Pal420 : TDVVideoSystem::Ntsc411;
    GstMapInfo in;
    if (!gst_memory_map(source->frame, &in, GST_MAP_READ)) return fail(self, buffer);
    // The size must match the system the format implies: with Y41B pictures, a 144000-byte 625/50
    // frame is refused, as 120000 bytes are expected.
    if (in.size != size_t(system == TDVVideoSystem::Pal420 ? DV_FRAME_SIZE_625 : DV_FRAME_SIZE_525)) {
        gst_memory_unmap(source->frame, &in);
        return fail(self, buffer);
    }
    GstBuffer* out = gst_buffer_new_allocate(nullptr, in.size, nullptr);
    GstMapInfo outMap;
    GstVideoFrame picture;
    // Each step runs only if the one before succeeded, so the two flags tell the failure path
    // exactly what to undo.
    const bool mapped = out && gst_buffer_map(out, &outMap, GST_MAP_WRITE);
    const bool pictured = mapped && gst_video_frame_map(&picture, &self->info, buffer, GST_MAP_READ);
    // The whole frame is copied first, since the coding below replaces only some segments. The
    // source frame is mapped for reading and stays as it was.
    if (mapped) std::memcpy(outMap.data, in.data, in.size);
    gst_memory_unmap(source->frame, &in);
    if (!pictured) {
        if (mapped) gst_buffer_unmap(out, &outMap);
        if (out) gst_buffer_unref(out);
        return fail(self, buffer);
    }
    ReencodeDVArea(system, outMap.data, DVPictureOf(picture), source->left, source->top, source->width, source->height);
    gst_video_frame_unmap(&picture);
    gst_buffer_unmap(out, &outMap);

    // Neither memory nor metas are among the flags: the DV bytes stay in place, and the frame's
    // record has to be attached separately.
    gst_buffer_copy_into(out, buffer, GstBufferCopyFlags(GST_BUFFER_COPY_FLAGS | GST_BUFFER_COPY_TIMESTAMPS), 0, -1);
    if (const KalvioFrameMeta* record = GetFrameMeta(buffer))
        AddFrameMeta(out, record->info, record->blocks, record->blockCount);
    // Released only now, because source and record both point into this buffer's metas.
    gst_buffer_unref(buffer);
    return gst_pad_push(self->src, out);
}

void patchFinalize(GObject* object)
{
    FreeFieldProperties(object);
    G_OBJECT_CLASS(kalvio_dv_patch_parent_class)->finalize(object);
}

} // namespace

static void kalvio_dv_patch_class_init(KalvioDvPatchClass* klass)
{
    auto* gobject = G_OBJECT_CLASS(klass);
    gobject->finalize = patchFinalize;
    InstallFieldProperty(
        gobject, PROP_CAPS,
        g_param_spec_boxed("caps", "caps", "Caps of the DV frames sent", GST_TYPE_CAPS, GParamFlags(G_PARAM_READWRITE)),
        G_STRUCT_OFFSET(KalvioDvPatch, outCaps));
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Kalvio DV patch", "Codec/Encoder/Video",
                                          "Codes again the parts of DV frames drawn on", "Kalvio");
    gst_element_class_add_static_pad_template(element, &patchSinkTemplate);
    gst_element_class_add_static_pad_template(element, &patchSrcTemplate);
}

static void kalvio_dv_patch_init(KalvioDvPatch* self)
{
    gst_video_info_init(&self->info);
    self->sink = gst_pad_new_from_static_template(&patchSinkTemplate, "sink");
    gst_pad_set_chain_function(self->sink, patchChain);
    gst_pad_set_event_function(self->sink, patchSinkEvent);
    gst_pad_set_query_function(self->sink, patchSinkQuery);
    gst_element_add_pad(GST_ELEMENT(self), self->sink);
    self->src = gst_pad_new_from_static_template(&patchSrcTemplate, "src");
    // The source pad keeps the caps set by the last caps event instead of negotiating others.
    gst_pad_use_fixed_caps(self->src);
    gst_element_add_pad(GST_ELEMENT(self), self->src);
}
