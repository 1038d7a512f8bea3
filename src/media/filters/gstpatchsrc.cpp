/*
 * Serves the bytes of a file at whatever offset the base class asks for, with four bytes replaced
 * at up to two places. srcStart copies the settings under the object lock, opens the file and
 * registers the replacements; srcFill then reads through the same TPatchedFile. A setting changed
 * while the source runs therefore has no effect before the next start. Because the source is
 * seekable and reports its size, downstream can read it in any order.
 */
#include "media/filters/gstpatchsrc.h"

#include <algorithm>

#include <QFile>

#include "analysis/patchedfile.h"
#include "media/filters/elementclass.h"
#include "media/filters/plugin.h"

using namespace kalvio;

struct _KalvioPatchSrc {
    GstBaseSrc parent;
    // settings, under the object lock
    gchar* location;
    gint64 patchOffset, patchOffset2;
    guint patchFourcc;
    // Made at the first start, closed but kept by srcStop, and deleted in srcFinalize.
    TPatchedFile* file;
};

G_DEFINE_TYPE(KalvioPatchSrc, kalvio_patch_src, GST_TYPE_BASE_SRC)
GST_ELEMENT_REGISTER_DEFINE(kalviopatchsrc, PATCHSRC_FACTORY, GST_RANK_NONE, KALVIO_TYPE_PATCH_SRC)

namespace {

enum { PROP_LOCATION = 1, PROP_PATCH_OFFSET, PROP_PATCH_OFFSET2, PROP_PATCH_FOURCC };

void srcFinalize(GObject* object)
{
    delete KALVIO_PATCH_SRC(object)->file;
    FreeFieldProperties(object);
    G_OBJECT_CLASS(kalvio_patch_src_parent_class)->finalize(object);
}

gboolean srcStart(GstBaseSrc* base)
{
    auto* s = KALVIO_PATCH_SRC(base);
    GST_OBJECT_LOCK(s);
    // Decoded inside the lock, since a new location may free the old string as soon as the lock is
    // released.
    const QString path = s->location ? QFile::decodeName(s->location) : QString();
    const guint v = s->patchFourcc;
    const gint64 offsets[] = {s->patchOffset, s->patchOffset2};
    GST_OBJECT_UNLOCK(s);
    if (!s->file) s->file = new TPatchedFile;
    if (path.isEmpty() || !s->file->Open(path)) {
        GST_ELEMENT_ERROR(base, RESOURCE, OPEN_READ, ("Impossible d'ouvrir le fichier"), (nullptr));
        return FALSE;
    }
    // Lowest byte first, whatever the machine's byte order: 0x64737664 gives 64 76 73 64, which is
    // "dvsd" in the file.
    const std::vector<uint8_t> code{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    // The file object outlives a stop, so the replacements of an earlier start are dropped before
    // the new ones are added.
    s->file->ClearPatches();
    for (const gint64 offset : offsets) s->file->AddPatch(offset, code);
    return TRUE;
}

gboolean srcStop(GstBaseSrc* base)
{
    if (auto* f = KALVIO_PATCH_SRC(base)->file) f->Close();
    return TRUE;
}

gboolean srcGetSize(GstBaseSrc* base, guint64* size)
{
    auto* f = KALVIO_PATCH_SRC(base)->file;
    if (!f || !f->IsOpen()) return FALSE;
    *size = f->Size();
    return TRUE;
}

gboolean srcIsSeekable(GstBaseSrc*) { return TRUE; }

GstFlowReturn srcFill(GstBaseSrc* base, guint64 offset, guint length, GstBuffer* buf)
{
    auto* f = KALVIO_PATCH_SRC(base)->file;
    if (!f || !f->IsOpen()) return GST_FLOW_ERROR;
    // Reading at the very end is the normal end of the stream, not an error.
    if (offset >= f->Size()) return GST_FLOW_EOS;
    GstMapInfo map;
    if (!gst_buffer_map(buf, &map, GST_MAP_WRITE)) return GST_FLOW_ERROR;
    const int64_t got = f->Read(offset, map.data, std::min<size_t>(length, map.size));
    gst_buffer_unmap(buf, &map);
    if (got < 0) {
        GST_ELEMENT_ERROR(base, RESOURCE, READ, ("Erreur de lecture du fichier"), (nullptr));
        return GST_FLOW_ERROR;
    }
    // A read near the end may return less than was asked, and the buffer must not show the
    // unfilled rest. In a file of 1000 bytes, a request for 4096 at offset 900 that returns 100
    // leaves a buffer of 100 bytes with an end offset of 1000.
    gst_buffer_resize(buf, 0, gssize(got));
    GST_BUFFER_OFFSET(buf) = offset;
    GST_BUFFER_OFFSET_END(buf) = offset + guint64(got);
    return GST_FLOW_OK;
}

} // namespace

static void kalvio_patch_src_class_init(KalvioPatchSrcClass* klass)
{
    auto* gobject = G_OBJECT_CLASS(klass);
    gobject->finalize = srcFinalize;
    const auto rw = GParamFlags(G_PARAM_READWRITE);
    InstallFieldProperty(gobject, PROP_LOCATION, g_param_spec_string("location", "location", "File path", nullptr, rw),
                         G_STRUCT_OFFSET(KalvioPatchSrc, location));
    InstallFieldProperty(
        gobject, PROP_PATCH_OFFSET,
        g_param_spec_int64("patch-offset", "patch offset", "Offset of the replaced bytes", -1, G_MAXINT64, -1, rw),
        G_STRUCT_OFFSET(KalvioPatchSrc, patchOffset));
    InstallFieldProperty(gobject, PROP_PATCH_OFFSET2,
                         g_param_spec_int64("patch-offset-2", "second patch offset",
                                            "Offset of a second copy of the replaced bytes", -1, G_MAXINT64, -1, rw),
                         G_STRUCT_OFFSET(KalvioPatchSrc, patchOffset2));
    InstallFieldProperty(
        gobject, PROP_PATCH_FOURCC,
        g_param_spec_uint("patch-fourcc", "patch fourcc", "Four bytes read there", 0, G_MAXUINT, 0, rw),
        G_STRUCT_OFFSET(KalvioPatchSrc, patchFourcc));
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Kalvio patched file source", "Source/File",
                                          "Reads a file with four bytes replaced", "Kalvio");
    AddPadTemplate(element, "src", GST_PAD_SRC, GST_PAD_ALWAYS, "ANY");
    auto* base = GST_BASE_SRC_CLASS(klass);
    base->start = srcStart;
    base->stop = srcStop;
    base->get_size = srcGetSize;
    base->is_seekable = srcIsSeekable;
    base->fill = srcFill;
}

static void kalvio_patch_src_init(KalvioPatchSrc* self)
{
    // GObject does not apply the default of a property that is not a construct one, so the -1
    // declared in class_init has to be set here too; otherwise both offsets would start at 0, the
    // head of the file.
    self->patchOffset = -1;
    self->patchOffset2 = -1;
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_BYTES);
}
