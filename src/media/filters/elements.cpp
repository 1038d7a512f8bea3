/*
 * Defines three GStreamer elements and registers them, with the program's others, as one static
 * plugin. The detector element feeds DV buffers to a scene detector and attaches what it found to
 * the buffer as metadata; the stamper element reports buffer offsets while passing data through;
 * the source element serves a file with four bytes replaced at up to two places. The detector and
 * stamper objects are borrowed through pointer properties, and without one the element just lets
 * buffers through. The source owns its file object and builds its patches at start, so its
 * properties must be set before then.
 */
#include "media/filters/elements.h"

#include <gst/base/gstbasesrc.h>
#include <gst/base/gstbasetransform.h>

#include "analysis/datecodedetector.h"
#include "media/filters/deinterlacer.h"
#include "media/filters/mediastamper.h"
#include "media/filters/framemeta.h"
#include "media/filters/patchedfile.h"
#include "media/filters/overlay.h"
#include "text/timeunits.h"

#include <QFile>
#include <algorithm>

using namespace kalvio;

// ---------------------------------------------------------------------------------------------
// Datecode scene detector

struct KalvioDvDetect {
    GstBaseTransform parent;
    // Borrowed from whoever sets the "detector" property and not deleted here; null makes the
    // element inactive.
    Tdv_sceneDetect* detector;
    gboolean firstSequence; // the caps say a 12000-byte buffer is the head of a frame
};
struct KalvioDvDetectClass {
    GstBaseTransformClass parent_class;
};

G_DEFINE_TYPE(KalvioDvDetect, kalvio_dv_detect, GST_TYPE_BASE_TRANSFORM)

namespace {

enum { PROP_0, PROP_DETECTOR };

GstStaticPadTemplate dvSinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-dv"));
GstStaticPadTemplate dvSrcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-dv"));

// Valid because the GObject instance begins with its parent, so the pointer to the base and the
// one to this struct are the same address.
KalvioDvDetect* asDetect(gpointer p) { return reinterpret_cast<KalvioDvDetect*>(p); }

// Only the pointer is stored. detectStart and detectSetCaps use the detector present when they
// run, so one attached later misses the start call and the frame duration.
void detectSetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    if (id == PROP_DETECTOR)
        asDetect(object)->detector = static_cast<Tdv_sceneDetect*>(g_value_get_pointer(value));
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

void detectGetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    if (id == PROP_DETECTOR)
        g_value_set_pointer(value, asDetect(object)->detector);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

// Runs when the element leaves its stopped state, before caps and buffers arrive. A missing
// detector is not an error, so the pipeline still starts.
gboolean detectStart(GstBaseTransform* trans)
{
    if (auto* d = asDetect(trans)->detector) d->start(0);
    return TRUE;
}

// Counterpart of detectStart: the detector is told that the stream has ended but stays alive for
// its owner.
gboolean detectStop(GstBaseTransform* trans)
{
    if (auto* d = asDetect(trans)->detector) d->stop();
    return TRUE;
}

// Takes from the caps how short buffers are to be read and how long a frame lasts. Missing fields
// are tolerated: the caps are accepted in any case.
gboolean detectSetCaps(GstBaseTransform* trans, GstCaps* incaps, GstCaps*)
{
    auto* d = asDetect(trans)->detector;
    const GstStructure* s = gst_caps_get_structure(incaps, 0);
    gboolean firstSequence = FALSE;
    // True only when the field exists and holds true. It is reassigned on each caps change, so an
    // earlier stream's setting does not linger.
    asDetect(trans)->firstSequence = gst_structure_get_boolean(s, "first-sequence", &firstSequence) && firstSequence;
    gint num = 0, den = 0;
    // The frame duration is the inverse of the rate, and zero or negative terms are refused before
    // the division. Multiplying first matters: for 30000/1001, den / num alone would be 0 in
    // integers. Without a usable rate the detector keeps its earlier value.
    if (d && gst_structure_get_fraction(s, "framerate", &num, &den) && num > 0 && den > 0)
        d->setAvgTimePerFrame(kUnitsPerSecond * den / num);
    return TRUE;
}

// Analyses the buffer's bytes, then attaches the findings to that same buffer so that elements
// downstream can read them with the frame. Analysis has to come first, since the blocks and frame
// info are read back from the detector's state.
GstFlowReturn detectTransformIp(GstBaseTransform* trans, GstBuffer* buffer)
{
    auto* d = asDetect(trans)->detector;
    if (!d) return GST_FLOW_OK;
    GstMapInfo map;
    // Read access is enough, as the bytes themselves are not changed; a buffer that can't be
    // mapped goes on without analysis or metadata.
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_FLOW_OK;
    // The size is kept because it is still needed after the unmap, when map must no longer be
    // used.
    const size_t size = map.size;
    // The size alone can't tell a frame's head from other short data, so the caps must have
    // announced it too. All other buffers go to processSample with their real size.
    if (asDetect(trans)->firstSequence && size == size_t(DV_SEQUENCE_SIZE))
        d->processFirstSequence(map.data);
    else
        d->processSample(map.data, size);
    gst_buffer_unmap(buffer, &map);
    // Metadata is added only for sizes that DVSequenceCount accepts; anything else passes on
    // without a record.
    if (DVSequenceCount(size) > 0) {
        // The array lives on the stack and is filled anew for each buffer, sized for the full set
        // of slots.
        TMetadataBlock blocks[METADATA_SLOTS];
        d->MetadataBlocks(blocks);
        AddFrameMeta(buffer, d->LastFrameInfo(), blocks, DVSequenceCount(size));
    }
    return GST_FLOW_OK;
}

} // namespace

static void kalvio_dv_detect_class_init(KalvioDvDetectClass* klass)
{
    auto* gobject = G_OBJECT_CLASS(klass);
    gobject->set_property = detectSetProperty;
    gobject->get_property = detectGetProperty;
    g_object_class_install_property(
        gobject, PROP_DETECTOR,
        g_param_spec_pointer("detector", "detector", "Tdv_sceneDetect*", GParamFlags(G_PARAM_READWRITE)));
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Brezac dv_sceneDetect", "Filter/Analyzer/Video",
                                          "Datecode scene detector", DETECTOR_CLASS_ID);
    gst_element_class_add_static_pad_template(element, &dvSinkTemplate);
    gst_element_class_add_static_pad_template(element, &dvSrcTemplate);
    auto* base = GST_BASE_TRANSFORM_CLASS(klass);
    base->start = detectStart;
    base->stop = detectStop;
    base->set_caps = detectSetCaps;
    base->transform_ip = detectTransformIp;
    // Equal caps on both pads must not lead to passthrough, which would skip transform_ip and with
    // it the analysis.
    base->passthrough_on_same_caps = FALSE;
}

static void kalvio_dv_detect_init(KalvioDvDetect* self)
{
    self->detector = nullptr;
    self->firstSequence = FALSE;
    // Although the DV bytes stay unchanged, the element is in place and not passthrough: adding
    // metadata needs a writable buffer, which the base class provides in this mode.
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), TRUE);
}

// ---------------------------------------------------------------------------------------------
// Media stamper

struct KalvioStamper {
    GstBaseTransform parent;
    // Borrowed through the "stamper" property; the element never deletes it.
    TDV_MediaStamper* stamper;
};
struct KalvioStamperClass {
    GstBaseTransformClass parent_class;
};

G_DEFINE_TYPE(KalvioStamper, kalvio_stamper, GST_TYPE_BASE_TRANSFORM)

namespace {

// Numbering starts at 1 because GObject reserves property id 0.
enum { PROP_STAMPER = 1 };

void stamperSetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    if (id == PROP_STAMPER)
        reinterpret_cast<KalvioStamper*>(object)->stamper = static_cast<TDV_MediaStamper*>(g_value_get_pointer(value));
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

void stamperGetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    if (id == PROP_STAMPER)
        g_value_set_pointer(value, reinterpret_cast<KalvioStamper*>(object)->stamper);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

// Hands the buffer's offset range to the stamper and leaves the buffer alone. The offsets are
// taken as they stand, in whatever unit the upstream element uses.
GstFlowReturn stamperTransformIp(GstBaseTransform* trans, GstBuffer* buffer)
{
    if (auto* s = reinterpret_cast<KalvioStamper*>(trans)->stamper) {
        const bool has = GST_BUFFER_OFFSET_IS_VALID(buffer);
        const int64_t start = has ? int64_t(GST_BUFFER_OFFSET(buffer)) : 0;
        // A missing end counts as one unit after the start: offset 10 without an end gives 10 to
        // 11. With neither set, the stamper receives has = false and the range 0 to 1.
        const int64_t stop =
            GST_BUFFER_OFFSET_END_IS_VALID(buffer) ? int64_t(GST_BUFFER_OFFSET_END(buffer)) : start + 1;
        s->Transform(has, start, stop);
    }
    return GST_FLOW_OK;
}

// Any caps are accepted, since only buffer offsets are looked at and never the contents.
GstStaticPadTemplate anySinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
GstStaticPadTemplate anySrcTemplate = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

} // namespace

static void kalvio_stamper_class_init(KalvioStamperClass* klass)
{
    auto* gobject = G_OBJECT_CLASS(klass);
    gobject->set_property = stamperSetProperty;
    gobject->get_property = stamperGetProperty;
    g_object_class_install_property(
        gobject, PROP_STAMPER,
        g_param_spec_pointer("stamper", "stamper", "TDV_MediaStamper*", GParamFlags(G_PARAM_READWRITE)));
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Brezac DV_Mediastamper", "Filter", "Records media times",
                                          STAMPER_CLASS_ID);
    gst_element_class_add_static_pad_template(element, &anySinkTemplate);
    gst_element_class_add_static_pad_template(element, &anySrcTemplate);
    auto* base = GST_BASE_TRANSFORM_CLASS(klass);
    base->transform_ip = stamperTransformIp;
    // In passthrough the base class would normally leave transform_ip uncalled; this flag keeps
    // the callback running for every buffer.
    base->transform_ip_on_passthrough = TRUE;
}

static void kalvio_stamper_init(KalvioStamper* self)
{
    self->stamper = nullptr;
    // Passthrough lets buffers go on without being copied or made writable, which suits a callback
    // that only reads their offsets.
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), TRUE);
}

// ---------------------------------------------------------------------------------------------
// Patched file source

struct KalvioPatchSrc {
    GstBaseSrc parent;
    // Owned copy of the path in the file system's encoding; null until the property is set.
    gchar* location;
    // Byte positions in the file where the replacement begins. Both start at -1, and srcStart
    // passes them to AddPatch as they stand.
    gint64 patchOffset, patchOffset2;
    // The four replacement bytes packed in one integer, lowest byte first; both positions get the
    // same ones.
    guint patchFourcc;
    // Owned. Created at the first start, kept across stops so that it can be opened again, and
    // deleted in finalize.
    TPatchedFile* file;
};
struct KalvioPatchSrcClass {
    GstBaseSrcClass parent_class;
};

G_DEFINE_TYPE(KalvioPatchSrc, kalvio_patch_src, GST_TYPE_BASE_SRC)

namespace {

enum { PROP_LOCATION = 1, PROP_PATCH_OFFSET, PROP_PATCH_OFFSET2, PROP_PATCH_FOURCC };

KalvioPatchSrc* asSrc(gpointer p) { return reinterpret_cast<KalvioPatchSrc*>(p); }

// Only stores values. The file is opened and the patches are built in srcStart, so a change made
// while running takes effect at the next start.
void srcSetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    auto* s = asSrc(object);
    switch (id) {
    case PROP_LOCATION:
        // The former path is freed before the duplicate replaces it, so repeated sets don't leak;
        // a null string clears the location.
        g_free(s->location);
        s->location = g_value_dup_string(value);
        break;
    case PROP_PATCH_OFFSET: s->patchOffset = g_value_get_int64(value); break;
    case PROP_PATCH_OFFSET2: s->patchOffset2 = g_value_get_int64(value); break;
    case PROP_PATCH_FOURCC: s->patchFourcc = g_value_get_uint(value); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
}

void srcGetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    auto* s = asSrc(object);
    switch (id) {
    case PROP_LOCATION: g_value_set_string(value, s->location); break;
    case PROP_PATCH_OFFSET: g_value_set_int64(value, s->patchOffset); break;
    case PROP_PATCH_OFFSET2: g_value_set_int64(value, s->patchOffset2); break;
    case PROP_PATCH_FOURCC: g_value_set_uint(value, s->patchFourcc); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
}

void srcFinalize(GObject* object)
{
    auto* s = asSrc(object);
    // Both calls accept null, so an element that was never given a path or started is finalized
    // the same way.
    g_free(s->location);
    delete s->file;
    G_OBJECT_CLASS(kalvio_patch_src_parent_class)->finalize(object);
}

// Opens the file and sets its patches before any size or data request can arrive. On failure it
// posts an error and returns FALSE, which keeps the element from starting.
gboolean srcStart(GstBaseSrc* base)
{
    auto* s = asSrc(base);
    if (!s->file) s->file = new TPatchedFile;
    // The null test comes first, so decodeName, which turns the file name's bytes into a QString,
    // is never given a missing path.
    if (!s->location || !s->file->Open(QFile::decodeName(s->location))) {
        GST_ELEMENT_ERROR(base, RESOURCE, OPEN_READ, ("Impossible d'ouvrir le fichier"), (nullptr));
        return FALSE;
    }
    const guint v = s->patchFourcc;
    // Splits the integer from the low byte up, whatever the machine's byte order: 0x34333231 gives
    // the bytes 31 32 33 34 in hexadecimal.
    const std::vector<uint8_t> code{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    // The file object survives a stop, so the patches of the previous run are dropped before the
    // current ones are added.
    s->file->ClearPatches();
    s->file->AddPatch(s->patchOffset, code);
    s->file->AddPatch(s->patchOffset2, code);
    return TRUE;
}

// Closes the file but keeps the object, which srcStart reuses.
gboolean srcStop(GstBaseSrc* base)
{
    if (auto* f = asSrc(base)->file) f->Close();
    return TRUE;
}

// The size is known only while the file is open; until then FALSE tells the base class that there
// is none to report.
gboolean srcGetSize(GstBaseSrc* base, guint64* size)
{
    auto* f = asSrc(base)->file;
    if (!f || !f->IsOpen()) return FALSE;
    *size = f->Size();
    return TRUE;
}

// Reads are by absolute offset, so the source can serve any position, and demuxers may pull from
// it at random.
gboolean srcIsSeekable(GstBaseSrc*) { return TRUE; }

// Fills a buffer that the base class has already allocated. The offset is in bytes and comes with
// each call, so no read position is kept here.
GstFlowReturn srcFill(GstBaseSrc* base, guint64 offset, guint length, GstBuffer* buf)
{
    auto* f = asSrc(base)->file;
    if (!f || !f->IsOpen()) return GST_FLOW_ERROR;
    // A request starting at or past the end is the normal end of the stream, not an error. It is
    // checked before mapping, so there is nothing to undo.
    if (offset >= f->Size()) return GST_FLOW_EOS;
    GstMapInfo map;
    if (!gst_buffer_map(buf, &map, GST_MAP_WRITE)) return GST_FLOW_ERROR;
    // The read is limited by both the request and the mapped memory, so it can't run over the
    // buffer. The result is signed because a negative count reports failure.
    const int64_t got = f->Read(offset, map.data, std::min<size_t>(length, map.size));
    // Unmapped before the count is tested, so the failure path leaves no mapping behind;
    // gst_buffer_resize also has to wait for this.
    gst_buffer_unmap(buf, &map);
    if (got < 0) {
        GST_ELEMENT_ERROR(base, RESOURCE, READ, ("Erreur de lecture du fichier"), (nullptr));
        return GST_FLOW_ERROR;
    }
    // Near the end a read can be shorter than the request: in a file of 10000 bytes, 4096 asked at
    // 8192 can yield at most 1808. Shrinking the buffer keeps its unfilled tail from being passed
    // on as data.
    gst_buffer_resize(buf, 0, gssize(got));
    // The offsets describe the bytes really delivered, so the end follows from the count read and
    // not from the length asked.
    GST_BUFFER_OFFSET(buf) = offset;
    GST_BUFFER_OFFSET_END(buf) = offset + guint64(got);
    return GST_FLOW_OK;
}

GstStaticPadTemplate fileSrcTemplate = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

} // namespace

static void kalvio_patch_src_class_init(KalvioPatchSrcClass* klass)
{
    auto* gobject = G_OBJECT_CLASS(klass);
    gobject->set_property = srcSetProperty;
    gobject->get_property = srcGetProperty;
    gobject->finalize = srcFinalize;
    g_object_class_install_property(
        gobject, PROP_LOCATION,
        g_param_spec_string("location", "location", "File path", nullptr, GParamFlags(G_PARAM_READWRITE)));
    // The lower limit of -1 lets the default be set explicitly, and the 64-bit type reaches
    // positions beyond 4 GB.
    g_object_class_install_property(gobject, PROP_PATCH_OFFSET,
                                    g_param_spec_int64("patch-offset", "patch offset", "Offset of the replaced bytes",
                                                       -1, G_MAXINT64, -1, GParamFlags(G_PARAM_READWRITE)));
    g_object_class_install_property(gobject, PROP_PATCH_OFFSET2,
                                    g_param_spec_int64("patch-offset-2", "second patch offset",
                                                       "Offset of a second copy of the replaced bytes", -1, G_MAXINT64,
                                                       -1, GParamFlags(G_PARAM_READWRITE)));
    g_object_class_install_property(gobject, PROP_PATCH_FOURCC,
                                    g_param_spec_uint("patch-fourcc", "patch fourcc", "Four bytes read there", 0,
                                                      G_MAXUINT, 0, GParamFlags(G_PARAM_READWRITE)));
    auto* element = GST_ELEMENT_CLASS(klass);
    // This text is what element inspection shows; pipelines find the element by its factory name,
    // given at registration.
    gst_element_class_set_static_metadata(element, "Kalvio patched file source", "Source/File",
                                          "Reads a file with four bytes replaced", "Kalvio");
    gst_element_class_add_static_pad_template(element, &fileSrcTemplate);
    auto* base = GST_BASE_SRC_CLASS(klass);
    base->start = srcStart;
    base->stop = srcStop;
    base->get_size = srcGetSize;
    base->is_seekable = srcIsSeekable;
    base->fill = srcFill;
}

static void kalvio_patch_src_init(KalvioPatchSrc* self)
{
    self->location = nullptr;
    self->patchOffset = -1;
    self->patchOffset2 = -1;
    self->patchFourcc = 0;
    self->file = nullptr;
    // Byte format makes the base class treat offsets, segments and the reported size as file
    // positions, which srcFill and srcGetSize depend on.
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_BYTES);
}

// ---------------------------------------------------------------------------------------------

namespace {

// The chain stops at the first registration that fails and returns FALSE, so the plugin as a whole
// then counts as failed. Rank NONE keeps autoplugging from choosing these elements; they must be
// created by name.
gboolean pluginInit(GstPlugin* plugin)
{
    return gst_element_register(plugin, DETECTOR_FACTORY, GST_RANK_NONE, kalvio_dv_detect_get_type())
           && gst_element_register(plugin, STAMPER_FACTORY, GST_RANK_NONE, kalvio_stamper_get_type())
           && gst_element_register(plugin, PATCHSRC_FACTORY, GST_RANK_NONE, kalvio_patch_src_get_type())
           && gst_element_register(plugin, CONTENU_FACTORY, GST_RANK_NONE, ContenuDetectType())
           && gst_element_register(plugin, OVERLAY_FACTORY, GST_RANK_NONE, SuperposerType())
           && gst_element_register(plugin, DEINTER_FACTORY, GST_RANK_NONE, DeinterlaceType())
           && gst_element_register(plugin, DVHEADER_FACTORY, GST_RANK_NONE, DVHeaderType())
           && gst_element_register(plugin, WAVDEST_FACTORY, GST_RANK_NONE, WaveDestType())
           && gst_element_register(plugin, DVMUX_FACTORY, GST_RANK_NONE, DVMuxType())
           && gst_element_register(plugin, DVPACKSRC_FACTORY, GST_RANK_NONE, DVPackSrcType())
           && gst_element_register(plugin, DVPATCH_FACTORY, GST_RANK_NONE, DVPatchType());
}

} // namespace

// The plugin is part of the program itself, so no file is searched for. GStreamer must be
// initialised before this call, and the call must come before any of these elements is created by
// factory name. It returns false if pluginInit fails.
bool kalvio::RegisterOwnElements()
{
    return gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "kalvio", "Kalvio's own elements",
                                      pluginInit, "8.1.0", "LGPL", "kalvio", "Kalvio", "");
}
