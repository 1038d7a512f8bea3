/*
 * Decodes DV frames with TDVDecoderContext inside GStreamer's video decoder base class. Caps open
 * the decoder in decodeSetFormat; decodeHandleFrame then decodes a frame and Deliver sends the
 * picture on. The output caps depend on the decoded picture as well as on the input caps, so
 * Negotiate runs before a picture gets its buffer, and does its work only when the remembered
 * shape differs. That buffer is the decoder's own memory, wrapped without a copy, when downstream
 * reads video metas, else one of the output pool. Stopping closes the decoder but keeps the object
 * for the next start.
 */
#include "media/filters/gstdvdecode.h"

#include <gst/video/video.h>

#include <atomic>
#include <cstring>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "media/filters/elementclass.h"
#include "media/filters/plugin.h"
#include "media/libavdv.h"

using namespace kalvio;

namespace {

// What the output caps were made from; a picture that differs in any of it makes them again.
struct TPictureShape {
    // The format -1 is none that FormatOf accepts, so a fresh shape differs from that of a usable
    // picture.
    int format = -1, width = 0, height = 0, sarNum = 0, sarDen = 0;
    bool interlaced = false;
    GstVideoBufferFlags fieldOrder = GstVideoBufferFlags(0); // TFF and RFF
    // Compares all members, so a member added here also takes part in deciding about new caps.
    bool operator==(const TPictureShape&) const = default;
};

} // namespace

struct _KalvioDVDecode {
    GstVideoDecoder parent;
    gint maxThreads; // under the object lock
    // Made at the first start, closed at each stop and deleted in the finalizer.
    kalvio::TDVDecoderContext* decoder;
    // A reference of our own to the last input state; Negotiate reads its caps and info.
    GstVideoCodecState* input;
    GstCaps* inputCaps; // the last input caps, framerate left out
    // On the heap because GObject only clears the instance memory and runs no C++ constructors.
    TPictureShape* shape;
    bool fieldOrderChanged;            // an interlaced stream whose field order changed: "mixed"
    bool videoMeta;                    // downstream reads planes at the strides a buffer's video meta gives
    const kalvio::TDVSegmentSet* only; // the segments to decode, nullptr: all (DVDecodeOnlySegments)
};

// Its rank, one above primary, puts this decoder before primary ones when elements are plugged
// automatically.
G_DEFINE_TYPE(KalvioDVDecode, kalvio_dvdecode, GST_TYPE_VIDEO_DECODER)
GST_ELEMENT_REGISTER_DEFINE(kalviodvdecode, DVDECODE_FACTORY, GST_RANK_PRIMARY + 1, KALVIO_TYPE_DVDECODE)

GstBuffer* kalvio::NewDVDecoderInput(size_t size)
{
    // The padding lies behind the size bytes and is not counted in the buffer's size. The flag has
    // the allocator clear it, and decodeHandleFrame looks for both before it lets the decoder read
    // in place.
    GstAllocationParams params;
    gst_allocation_params_init(&params);
    params.flags = GST_MEMORY_FLAG_ZERO_PADDED;
    params.padding = TDVDecoderContext::InputPadding;
    return gst_buffer_new_allocate(nullptr, size, &params);
}

// Keeps the pointer, not a copy, so the set must outlive its use here. It is written without a
// lock and read for each frame on the streaming thread: call this while no frame is being decoded.
void kalvio::DVDecodeOnlySegments(GstElement* decoder, const TDVSegmentSet* only)
{
    KALVIO_DVDECODE(decoder)->only = only;
}

namespace {

// The three formats match those of the source pad template; Negotiate refuses the unknown one.
GstVideoFormat FormatOf(int pixelFormat)
{
    switch (pixelFormat) {
    case AV_PIX_FMT_YUV420P: return GST_VIDEO_FORMAT_I420;
    case AV_PIX_FMT_YUV411P: return GST_VIDEO_FORMAT_Y41B;
    case AV_PIX_FMT_YUV422P: return GST_VIDEO_FORMAT_Y42B;
    default: return GST_VIDEO_FORMAT_UNKNOWN;
    }
}

// A progressive picture gives 0 whatever its other fields say, so those cannot cause new caps.
GstVideoBufferFlags FieldOrderOf(const TDecodedPicture& picture)
{
    int flags = 0;
    if (picture.interlaced) {
        if (picture.repeatField) flags |= GST_VIDEO_BUFFER_FLAG_RFF;
        if (picture.topFieldFirst) flags |= GST_VIDEO_BUFFER_FLAG_TFF;
    }
    return GstVideoBufferFlags(flags);
}

// Works on a copy, since the caps belong to the codec state. Lets decodeSetFormat see that two
// caps differ in nothing but the rate.
GstCaps* WithoutFramerate(GstCaps* caps)
{
    GstCaps* copy = gst_caps_copy(caps);
    for (guint i = 0; i < gst_caps_get_size(copy); ++i)
        gst_structure_remove_field(gst_caps_get_structure(copy, i), "framerate");
    return copy;
}

// The next picture then differs from the remembered shape, which makes Negotiate build the caps
// again.
void Forget(KalvioDVDecode* self)
{
    *self->shape = TPictureShape{};
    self->fieldOrderChanged = false;
}

// The pixel aspect ratio: the container's and the decoder's; where both give one and only one
// of them is square, the other, else the container's.
void SetAspect(const GstVideoInfo& in, const TDecodedPicture& picture, GstVideoInfo& out)
{
    // Input caps without a pixel aspect ratio read as 1:1, so the decoder's ratio wins over them
    // as well.
    const bool container = in.par_n != 0 && in.par_d != 0;
    const bool decoder = picture.sarNum != 0 && picture.sarDen != 0;
    if (!container && !decoder) {
        out.par_n = out.par_d = 1;
    } else if (decoder && (!container || (in.par_n == in.par_d && picture.sarNum != picture.sarDen))) {
        // For example, 1:1 from the container and 16:15 from the decoder give 16:15, while 59:54
        // from the container stays 59:54 whatever the decoder says.
        out.par_n = picture.sarNum;
        out.par_d = picture.sarDen;
    } else {
        out.par_n = in.par_n;
        out.par_d = in.par_d;
    }
}

// Where the chroma samples lie and the colours, from the decoder where the input caps do not say.
void SetSitingAndColours(const GstStructure* in, const GstVideoInfo& inInfo, const TDecodedPicture& picture,
                         GstVideoInfo& out)
{
    if (!gst_structure_has_field(in, "chroma-site")) {
        // Another location leaves the site that set_output_state chose for the format and size.
        switch (picture.chromaLocation) {
        case AVCHROMA_LOC_LEFT: out.chroma_site = GST_VIDEO_CHROMA_SITE_MPEG2; break;
        case AVCHROMA_LOC_CENTER: out.chroma_site = GST_VIDEO_CHROMA_SITE_JPEG; break;
        case AVCHROMA_LOC_TOPLEFT: out.chroma_site = GST_VIDEO_CHROMA_SITE_DV; break;
        case AVCHROMA_LOC_TOP: out.chroma_site = GST_VIDEO_CHROMA_SITE_V_COSITED; break;
        default: break;
        }
    }
    const bool hasColours = gst_structure_has_field(in, "colorimetry");
    // The four parts are settled one by one: input colours that lack only the matrix take the
    // matrix from the decoder and keep the rest. The casts work because libavutil numbers
    // primaries, transfer and matrix by the ISO code points.
    if (!hasColours || inInfo.colorimetry.primaries == GST_VIDEO_COLOR_PRIMARIES_UNKNOWN)
        out.colorimetry.primaries = gst_video_color_primaries_from_iso(guint(picture.primaries));
    if (!hasColours || inInfo.colorimetry.transfer == GST_VIDEO_TRANSFER_UNKNOWN)
        out.colorimetry.transfer = gst_video_transfer_function_from_iso(guint(picture.transfer));
    if (!hasColours || inInfo.colorimetry.matrix == GST_VIDEO_COLOR_MATRIX_UNKNOWN)
        out.colorimetry.matrix = gst_video_color_matrix_from_iso(guint(picture.matrix));
    if (!hasColours || inInfo.colorimetry.range == GST_VIDEO_COLOR_RANGE_UNKNOWN)
        out.colorimetry.range = picture.range == AVCOL_RANGE_JPEG   ? GST_VIDEO_COLOR_RANGE_0_255
                                : picture.range == AVCOL_RANGE_MPEG ? GST_VIDEO_COLOR_RANGE_16_235
                                                                    : GST_VIDEO_COLOR_RANGE_UNKNOWN;
}

// Called for each picture, and returns at once while the shape stays the same. Otherwise it makes
// the output caps anew from the picture and the input state and negotiates them downstream. False
// means that the picture cannot be delivered.
bool Negotiate(KalvioDVDecode* self, const TDecodedPicture& picture)
{
    TPictureShape shape{picture.pixelFormat, picture.width,      picture.height,       picture.sarNum,
                        picture.sarDen,      picture.interlaced, FieldOrderOf(picture)};
    if (shape == *self->shape) return true;
    const GstVideoFormat format = FormatOf(picture.pixelFormat);
    // Checked before the shape is stored, so a second picture of the same unsupported format fails
    // too instead of matching the stored shape.
    if (format == GST_VIDEO_FORMAT_UNKNOWN) {
        GST_ERROR_OBJECT(self, "the DV decoder gives pictures of format %d", picture.pixelFormat);
        return false;
    }
    // Compares with the former shape, so it must run before that is overwritten. Once set, the
    // mark stays through further changes: top, bottom, top field first gives interleaved caps,
    // then mixed ones for good. A progressive picture or Forget clears it.
    if (self->shape->interlaced && self->shape->fieldOrder != shape.fieldOrder) self->fieldOrderChanged = true;
    if (!shape.interlaced) self->fieldOrderChanged = false;
    *self->shape = shape;

    auto* decoder = GST_VIDEO_DECODER(self);
    const GstStructure* in = gst_caps_get_structure(self->input->caps, 0);
    const GstVideoInfo& inInfo = self->input->info;
    GstVideoInterlaceMode mode = GST_VIDEO_INTERLACE_MODE_PROGRESSIVE;
    // An interlace mode named by the input caps wins over what the picture says.
    if (gst_structure_has_field(in, "interlace-mode")) {
        GstVideoInfo info;
        if (gst_video_info_from_caps(&info, self->input->caps)) mode = GST_VIDEO_INFO_INTERLACE_MODE(&info);
    } else if (shape.interlaced) {
        // Repeated fields call for mixed as well, because interleaved caps promise two fields in
        // each buffer.
        mode = self->fieldOrderChanged || (shape.fieldOrder & GST_VIDEO_BUFFER_FLAG_RFF)
                   ? GST_VIDEO_INTERLACE_MODE_MIXED
                   : GST_VIDEO_INTERLACE_MODE_INTERLEAVED;
    }
    // Hands us a reference, returned below once the info and caps are filled in; the base class
    // keeps its own.
    GstVideoCodecState* state =
        gst_video_decoder_set_output_state(decoder, format, guint(picture.width), guint(picture.height), self->input);
    if (!state) return false;
    GstVideoInfo& out = state->info;
    out.interlace_mode = mode;
    // Only interleaved caps carry one field order for the whole stream; in a mixed one the flags
    // of each buffer tell it.
    if (!gst_structure_has_field(in, "interlace-mode") && mode == GST_VIDEO_INTERLACE_MODE_INTERLEAVED)
        GST_VIDEO_INFO_FIELD_ORDER(&out) = (shape.fieldOrder & GST_VIDEO_BUFFER_FLAG_TFF)
                                               ? GST_VIDEO_FIELD_ORDER_TOP_FIELD_FIRST
                                               : GST_VIDEO_FIELD_ORDER_BOTTOM_FIELD_FIRST;
    SetSitingAndColours(in, inInfo, picture, out);
    // The stream's rate; a stream that gives none is taken for 25 frames a second.
    if (inInfo.fps_n != 0 && inInfo.fps_d != 0) {
        out.fps_n = inInfo.fps_n;
        out.fps_d = inInfo.fps_d;
    } else {
        out.fps_n = 25;
        out.fps_d = 1;
    }
    SetAspect(inInfo, picture, out);
    GST_VIDEO_INFO_MULTIVIEW_MODE(&out) = GST_VIDEO_INFO_MULTIVIEW_MODE(&inInfo);
    GST_VIDEO_INFO_MULTIVIEW_FLAGS(&out) = GST_VIDEO_INFO_MULTIVIEW_FLAGS(&inInfo);
    // Made here: the base class's own caps would name the multiview mode, which the other
    // decoder's do not.
    if (!state->caps) state->caps = gst_video_info_to_caps(&out);
    gst_video_codec_state_unref(state);
    if (gst_video_decoder_negotiate(decoder)) return true;
    Forget(self); // tried again with the next picture
    return false;
}

// A decoded picture's memory, shared by the buffer memories of its planes.
struct TKeptPicture {
    // Atomic because downstream can free the planes' memories on different threads.
    std::atomic<int> memories;
    void* picture;
};

void releasePlane(gpointer data)
{
    auto* kept = static_cast<TKeptPicture*>(data);
    // The decrement and the test are one atomic step, so exactly one caller sees 0. With three
    // planes the count goes 2, 1, 0, and the third call gives the picture back.
    if (--kept->memories > 0) return;
    TDVDecoderContext::ReleasePicture(kept->picture);
    delete kept;
}

// The decoder's own memory as a buffer, one memory a plane, its strides in a video meta: no copy.
GstBuffer* WrapPicture(KalvioDVDecode* self, const GstVideoInfo& info, const TDecodedPicture& picture)
{
    // Returns nullptr when the picture cannot be wrapped, and Deliver then copies it instead.
    const guint planes = GST_VIDEO_INFO_N_PLANES(&info);
    if (planes > 3) return nullptr;
    void* memory = self->decoder->KeepPicture();
    if (!memory) return nullptr;
    // The count is complete before the first memory exists, so an early release cannot bring it to
    // 0. From here on the memories own it: a return before all are appended would leave the
    // picture held.
    auto* kept = new TKeptPicture{int(planes), memory};
    GstBuffer* buffer = gst_buffer_new();
    gsize offsets[GST_VIDEO_MAX_PLANES] = {};
    gint strides[GST_VIDEO_MAX_PLANES] = {};
    gsize offset = 0;
    for (guint p = 0; p < planes; ++p) {
        // Takes in the padding at the end of the rows, so strides have to be positive. I420 of
        // 720x576 with strides 768 and 384 gives sizes 442368, 110592 and 110592.
        const gsize size = gsize(picture.strides[p]) * gsize(GST_VIDEO_INFO_COMP_HEIGHT(&info, p));
        gst_buffer_append_memory(buffer,
                                 gst_memory_new_wrapped(GstMemoryFlags(0), const_cast<uint8_t*>(picture.planes[p]),
                                                        size, 0, size, kept, releasePlane));
        // Offsets count through the buffer's memories laid end to end, not through the decoder's
        // memory: 0, 442368 and 552960 in the same example.
        offsets[p] = offset;
        strides[p] = picture.strides[p];
        offset += size;
    }
    // The flag appending memories sets is for buffer pools: this buffer belongs to none.
    GST_BUFFER_FLAG_UNSET(buffer, GST_BUFFER_FLAG_TAG_MEMORY);
    gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_INFO_FORMAT(&info),
                                   guint(GST_VIDEO_INFO_WIDTH(&info)), guint(GST_VIDEO_INFO_HEIGHT(&info)), planes,
                                   offsets, strides);
    return buffer;
}

// The picture into a buffer of the output pool, plane by plane.
GstFlowReturn CopyPicture(KalvioDVDecode* self, GstVideoCodecFrame* frame, const TDecodedPicture& picture)
{
    auto* decoder = GST_VIDEO_DECODER(self);
    GstFlowReturn ret = gst_video_decoder_allocate_output_frame(decoder, frame);
    if (ret != GST_FLOW_OK) {
        GST_ELEMENT_ERROR(self, RESOURCE, FAILED, ("Unable to allocate memory"), ("no buffer for a picture"));
        // Dropping hands the frame back to the base class, so callers only pass the result on and
        // leave the frame alone.
        gst_video_decoder_drop_frame(decoder, frame);
        return ret;
    }
    GstVideoCodecState* state = gst_video_decoder_get_output_state(decoder);
    GstVideoFrame out;
    const bool mapped = gst_video_frame_map(&out, &state->info, frame->output_buffer, GST_MAP_WRITE);
    // Given back before the test, so the failing path needs no release of its own.
    gst_video_codec_state_unref(state);
    if (!mapped) {
        GST_ELEMENT_ERROR(self, RESOURCE, OPEN_READ_WRITE, ("Cannot access memory for read and write operation."),
                          ("a picture's buffer could not be mapped"));
        gst_video_decoder_drop_frame(decoder, frame);
        return GST_FLOW_ERROR;
    }
    for (guint plane = 0; plane < GST_VIDEO_FRAME_N_PLANES(&out) && plane < 3; ++plane) {
        const int rows = GST_VIDEO_FRAME_COMP_HEIGHT(&out, plane);
        // Only the visible bytes of a row, since the strides of the two sides can differ. A chroma
        // row of Y41B at 720 pixels has 180.
        const size_t bytes =
            size_t(GST_VIDEO_FRAME_COMP_WIDTH(&out, plane)) * GST_VIDEO_FRAME_COMP_PSTRIDE(&out, plane);
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&out, plane);
        auto* to = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&out, plane));
        for (int y = 0; y < rows; ++y)
            std::memcpy(to + ptrdiff_t(y) * stride, picture.planes[plane] + ptrdiff_t(y) * picture.strides[plane],
                        bytes);
    }
    gst_video_frame_unmap(&out);
    return GST_FLOW_OK;
}

// The picture as the frame's output buffer, with its flags.
GstFlowReturn Deliver(KalvioDVDecode* self, GstVideoCodecFrame* frame, const TDecodedPicture& picture)
{
    auto* decoder = GST_VIDEO_DECODER(self);
    // Must come first: negotiating settles the output pool and, through decodeDecideAllocation,
    // whether videoMeta is set.
    if (!Negotiate(self, picture)) {
        gst_video_decoder_drop_frame(decoder, frame);
        // During a flush a failed negotiation is no fault of the caps, and must not end the stream
        // as an error.
        return GST_PAD_IS_FLUSHING(GST_VIDEO_DECODER_SRC_PAD(decoder)) ? GST_FLOW_FLUSHING : GST_FLOW_NOT_NEGOTIATED;
    }
    if (self->videoMeta) {
        GstVideoCodecState* state = gst_video_decoder_get_output_state(decoder);
        frame->output_buffer = state ? WrapPicture(self, state->info, picture) : nullptr;
        if (state) gst_video_codec_state_unref(state);
    }
    // Reached without a buffer when downstream ignores video metas or when wrapping failed.
    if (!frame->output_buffer) {
        const GstFlowReturn copied = CopyPicture(self, frame, picture);
        if (copied != GST_FLOW_OK) return copied;
    }
    GstBuffer* buffer = frame->output_buffer;
    // A damaged picture is still sent, only marked.
    if (picture.corrupt) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_CORRUPTED);
    if (self->shape->interlaced) {
        if (picture.repeatField) GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_RFF);
        if (picture.topFieldFirst) GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_TFF);
        if (picture.interlaced) GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_INTERLACED);
    }
    // Takes over the frame and its buffer, so the flags have to be set before and neither may be
    // touched after.
    return gst_video_decoder_finish_frame(decoder, frame);
}

gboolean decodeStart(GstVideoDecoder* decoder)
{
    auto* self = KALVIO_DVDECODE(decoder);
    if (!self->decoder) self->decoder = new TDVDecoderContext;
    Forget(self);
    return TRUE;
}

gboolean decodeStop(GstVideoDecoder* decoder)
{
    auto* self = KALVIO_DVDECODE(decoder);
    if (self->decoder) self->decoder->Close();
    // The base class sets the format again after a restart, so neither the state nor the caps need
    // to be kept. Without the caps, decodeSetFormat cannot take the next format for the same one.
    if (self->input) gst_video_codec_state_unref(self->input);
    self->input = nullptr;
    gst_caps_replace(&self->inputCaps, nullptr);
    Forget(self);
    return TRUE;
}

gboolean decodeSetFormat(GstVideoDecoder* decoder, GstVideoCodecState* state)
{
    auto* self = KALVIO_DVDECODE(decoder);
    GstCaps* caps = WithoutFramerate(state->caps);
    // Compared before the replacement below, which overwrites the former caps.
    const bool same = self->inputCaps && gst_caps_is_equal(caps, self->inputCaps);
    gst_caps_replace(&self->inputCaps, caps);
    // gst_caps_replace took a reference of its own; this returns the one from WithoutFramerate.
    gst_caps_unref(caps);
    if (self->input) gst_video_codec_state_unref(self->input);
    self->input = gst_video_codec_state_ref(state);
    // A change of the rate alone ends here, with the new input state kept and the decoder still
    // running.
    if (same && self->decoder->IsOpen()) return TRUE;
    // Other caps: the decoder starts again, and the pictures' caps are made again.
    Forget(self);
    if (!self->decoder->Open(ReadLocked(self, self->maxThreads))) {
        GST_ELEMENT_ERROR(self, LIBRARY, INIT, ("Le décodeur DV ne peut pas être ouvert"),
                          ("%s", self->decoder->Error().c_str()));
        return FALSE;
    }
    return TRUE;
}

GstFlowReturn decodeHandleFrame(GstVideoDecoder* decoder, GstVideoCodecFrame* frame)
{
    auto* self = KALVIO_DVDECODE(decoder);
    // Covers a decoder whose opening failed in decodeSetFormat.
    if (!self->decoder->IsOpen()) {
        gst_video_decoder_drop_frame(decoder, frame);
        return GST_FLOW_NOT_NEGOTIATED;
    }
    GstMapInfo map;
    if (!gst_buffer_map(frame->input_buffer, &map, GST_MAP_READ)) {
        GST_ELEMENT_ERROR(self, STREAM, DECODE, ("Decoding problem"), ("Failed to map buffer for reading"));
        gst_video_decoder_drop_frame(decoder, frame);
        return GST_FLOW_ERROR;
    }
    if (map.size == 0) {
        // Nothing to decode: the frame stays without a picture, as the other decoder leaves it.
        gst_buffer_unmap(frame->input_buffer, &map);
        gst_video_decoder_release_frame(decoder, frame);
        return GST_FLOW_OK;
    }
    TDecodedPicture picture;
    // Under the stream lock: a flush or new caps do not reach the decoder while it decodes.
    // Frames from NewDVDecoderInput (or any memory with a zeroed tail) are read in place.
    const bool zeroedTail =
        GST_MEMORY_IS_ZERO_PADDED(map.memory) && map.maxsize - map.size >= TDVDecoderContext::InputPadding;
    // With zeroedTail false, the decoder is told that it cannot count on zero bytes behind the
    // data. A null set of segments means the whole frame.
    const bool decoded = self->decoder->Decode(map.data, map.size, picture, zeroedTail, self->only);
    gst_buffer_unmap(frame->input_buffer, &map);
    if (!decoded) {
        GstFlowReturn ret = GST_FLOW_OK;
        // Counts one error and leaves ret at OK until the base class has seen more than its
        // max-errors property allows; only then does it post the error and change ret. A single
        // bad frame thus costs one picture, not the stream.
        GST_VIDEO_DECODER_ERROR(decoder, 1, STREAM, DECODE, ("Failed to send data for decoding"),
                                ("%s", self->decoder->Error().c_str()), ret);
        gst_video_decoder_release_frame(decoder, frame);
        return ret;
    }
    return Deliver(self, frame, picture);
}

gboolean decodeDecideAllocation(GstVideoDecoder* decoder, GstQuery* query)
{
    auto* self = KALVIO_DVDECODE(decoder);
    // The parent goes first, since it sets up the pool that CopyPicture allocates from.
    if (!GST_VIDEO_DECODER_CLASS(kalvio_dvdecode_parent_class)->decide_allocation(decoder, query)) return FALSE;
    // Asked at each negotiation, so a new downstream element can switch between wrapping and
    // copying.
    self->videoMeta = gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
    return TRUE;
}

gboolean decodeFlush(GstVideoDecoder* decoder)
{
    auto* self = KALVIO_DVDECODE(decoder);
    if (self->decoder) self->decoder->Flush();
    return TRUE;
}

GstFlowReturn decodeFinish(GstVideoDecoder* decoder)
{
    // DV frames are coded alone: the decoder holds none back.
    decodeFlush(decoder);
    return GST_FLOW_OK;
}

void decodeFinalize(GObject* object)
{
    auto* self = KALVIO_DVDECODE(object);
    // Null if the element was never started, which delete accepts.
    delete self->decoder;
    self->decoder = nullptr;
    if (self->input) gst_video_codec_state_unref(self->input);
    self->input = nullptr;
    gst_caps_replace(&self->inputCaps, nullptr);
    delete self->shape;
    self->shape = nullptr;
    FreeFieldProperties(object);
    G_OBJECT_CLASS(kalvio_dvdecode_parent_class)->finalize(object);
}

} // namespace

static void kalvio_dvdecode_class_init(KalvioDVDecodeClass* klass)
{
    auto* object = G_OBJECT_CLASS(klass);
    object->finalize = decodeFinalize;
    // Read only when decodeSetFormat opens the decoder, so a change made while it runs waits for
    // the next opening.
    InstallFieldProperty(object, 1,
                         g_param_spec_int("max-threads", "Maximum decode threads",
                                          "Slices of a frame decoded at once (0: one per processor)", 0, G_MAXINT, 0,
                                          GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)),
                         G_STRUCT_OFFSET(KalvioDVDecode, maxThreads));
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Kalvio DV decoder", "Codec/Decoder/Video",
                                          "Decodes DV video with libavcodec's DV decoder", "Kalvio");
    // Takes DV video alone; a system stream, with its audio inside, has to be demuxed first.
    AddPadTemplate(element, "sink", GST_PAD_SINK, GST_PAD_ALWAYS, "video/x-dv,systemstream=(boolean)false");
    AddPadTemplate(element, "src", GST_PAD_SRC, GST_PAD_ALWAYS, "video/x-raw,format=(string){I420,Y41B,Y42B}");
    auto* video = GST_VIDEO_DECODER_CLASS(klass);
    video->start = decodeStart;
    video->stop = decodeStop;
    video->set_format = decodeSetFormat;
    video->handle_frame = decodeHandleFrame;
    video->flush = decodeFlush;
    video->decide_allocation = decodeDecideAllocation;
    video->finish = decodeFinish;
}

static void kalvio_dvdecode_init(KalvioDVDecode* self)
{
    self->maxThreads = 0;
    self->decoder = nullptr;
    self->input = nullptr;
    self->inputCaps = nullptr;
    self->shape = new TPictureShape;
    self->fieldOrderChanged = false;
    self->videoMeta = false;
    self->only = nullptr;
    auto* decoder = GST_VIDEO_DECODER(self);
    // Caps offered to the sink pad are checked against the template alone, without asking
    // downstream.
    GST_PAD_SET_ACCEPT_TEMPLATE(GST_VIDEO_DECODER_SINK_PAD(decoder));
    gst_video_decoder_set_use_default_pad_acceptcaps(decoder, TRUE);
    // The base class refuses data that comes before caps, so decodeSetFormat has run and input is
    // set when a frame arrives.
    gst_video_decoder_set_needs_format(decoder, TRUE);
}
