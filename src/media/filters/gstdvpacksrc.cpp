// DV pack source: the frames of a DV file in order, each cut to what its packs need. A frame
// whose packs all sit in its first DIF sequence travels as that sequence alone (12000 bytes,
// read only as far as the packs go when they all sit in its head, zeros after);
// any other DV frame whole; a chunk that is no DV frame as an empty buffer. The caps say so
// with "first-sequence", so that the datecode detector knows a 12000-byte buffer for the head of
// a frame. Reading a twelfth of each frame instead of all of it is what makes a datecode scan
// run at the speed of the file's index rather than of its bytes.
#include "media/filters/gstdvpacksrc.h"

#include <gst/base/gstbasesrc.h>

#include <QFile>
#include <vector>

#include "avi/dvframereader.h"
#include "media/filters/elementclass.h"
#include "media/filters/plugin.h"

using namespace kalvio;

struct _KalvioDvPackSrc {
    GstBaseSrc parent;
    gchar* location; // under the object lock
    TDVFrameReader* reader;
    std::vector<uint8_t>* scratch;
    guint64 frames; // estimate, for the duration
    guint64 number; // of the next frame
    gint fpsNum, fpsDen;
};

G_DEFINE_TYPE(KalvioDvPackSrc, kalvio_dv_pack_src, GST_TYPE_BASE_SRC)
GST_ELEMENT_REGISTER_DEFINE(kalviodvpacksrc, DVPACKSRC_FACTORY, GST_RANK_NONE, KALVIO_TYPE_DV_PACK_SRC)

namespace {

enum { PROP_LOCATION = 1 };

void packSrcFinalize(GObject* object)
{
    auto* s = KALVIO_DV_PACK_SRC(object);
    delete s->reader;
    delete s->scratch;
    FreeFieldProperties(object);
    G_OBJECT_CLASS(kalvio_dv_pack_src_parent_class)->finalize(object);
}

gboolean packSrcStart(GstBaseSrc* base)
{
    auto* s = KALVIO_DV_PACK_SRC(base);
    const QByteArray location = CopyLocked(s, s->location);
    if (!s->reader) s->reader = new TDVFrameReader;
    if (!s->scratch) s->scratch = new std::vector<uint8_t>(DV_FRAME_SIZE_625);
    if (location.isEmpty() || !s->reader->open(QFile::decodeName(location))) {
        const QByteArray text = s->reader->lastError().toUtf8();
        GST_ELEMENT_ERROR(base, RESOURCE, OPEN_READ,
                          ("%s", text.isEmpty() ? "Impossible d'ouvrir le fichier" : text.constData()), (nullptr));
        return FALSE;
    }
    s->frames = s->reader->frameCountEstimate();
    DVFrameLocation first;
    if (!s->reader->next(first) || DVSequenceCount(first.size) == 0) {
        GST_ELEMENT_ERROR(base, STREAM, WRONG_TYPE, ("Aucun flux DV"), (nullptr));
        s->reader->close();
        return FALSE;
    }
    s->reader->seek(0);
    s->number = 0;
    const bool is525 = DVSequenceCount(first.size) == 10;
    s->fpsNum = is525 ? 30000 : 25;
    s->fpsDen = is525 ? 1001 : 1;
    return TRUE;
}

gboolean packSrcStop(GstBaseSrc* base)
{
    if (auto* r = KALVIO_DV_PACK_SRC(base)->reader) r->close();
    return TRUE;
}

gboolean packSrcNegotiate(GstBaseSrc* base)
{
    auto* s = KALVIO_DV_PACK_SRC(base);
    GstCaps* caps = gst_caps_new_simple("video/x-dv", "framerate", GST_TYPE_FRACTION, s->fpsNum, s->fpsDen,
                                        "first-sequence", G_TYPE_BOOLEAN, TRUE, nullptr);
    const gboolean ok = gst_base_src_set_caps(base, caps);
    gst_caps_unref(caps);
    return ok;
}

GstClockTime frameTime(const KalvioDvPackSrc* s, guint64 number)
{
    return gst_util_uint64_scale(number, GST_SECOND * guint64(s->fpsDen), guint64(s->fpsNum));
}

gboolean packSrcQuery(GstBaseSrc* base, GstQuery* query)
{
    auto* s = KALVIO_DV_PACK_SRC(base);
    if (GST_QUERY_TYPE(query) == GST_QUERY_DURATION && s->reader && s->fpsNum > 0) {
        GstFormat format;
        gst_query_parse_duration(query, &format, nullptr);
        if (format == GST_FORMAT_TIME) {
            gst_query_set_duration(query, format, gint64(frameTime(s, s->frames)));
            return TRUE;
        }
    }
    return GST_BASE_SRC_CLASS(kalvio_dv_pack_src_parent_class)->query(base, query);
}

gboolean packSrcIsSeekable(GstBaseSrc*) { return FALSE; }

GstFlowReturn packSrcCreate(GstBaseSrc* base, guint64, guint, GstBuffer** out)
{
    auto* s = KALVIO_DV_PACK_SRC(base);
    if (!s->reader || !s->scratch) return GST_FLOW_ERROR;
    DVFrameLocation loc;
    if (!s->reader->next(loc)) return GST_FLOW_EOS;
    DVFrameMeta meta;
    size_t size = 0;
    switch (ReadFramePacks(*s->reader, loc, s->scratch->data(), meta)) {
    case TPackRead::FirstSequence: size = DV_SEQUENCE_SIZE; break;
    case TPackRead::WholeFrame: size = loc.size; break;
    case TPackRead::NotDV: size = 0; break;
    case TPackRead::Failed:
        // An index that points past the end of a cut file: the stream ends where the data does.
        if (loc.offset + loc.size > s->reader->fileSize()) return GST_FLOW_EOS;
        GST_ELEMENT_ERROR(base, RESOURCE, READ, ("Erreur de lecture du fichier"), (nullptr));
        return GST_FLOW_ERROR;
    }
    GstBuffer* buf = size > 0 ? gst_buffer_new_memdup(s->scratch->data(), size) : gst_buffer_new();
    GST_BUFFER_PTS(buf) = frameTime(s, s->number);
    GST_BUFFER_DURATION(buf) = frameTime(s, s->number + 1) - GST_BUFFER_PTS(buf);
    GST_BUFFER_OFFSET(buf) = s->number;
    GST_BUFFER_OFFSET_END(buf) = s->number + 1;
    ++s->number;
    *out = buf;
    return GST_FLOW_OK;
}

} // namespace

static void kalvio_dv_pack_src_class_init(KalvioDvPackSrcClass* klass)
{
    auto* gobject = G_OBJECT_CLASS(klass);
    gobject->finalize = packSrcFinalize;
    InstallFieldProperty(
        gobject, PROP_LOCATION,
        g_param_spec_string("location", "location", "The DV file to read", nullptr, GParamFlags(G_PARAM_READWRITE)),
        G_STRUCT_OFFSET(KalvioDvPackSrc, location));
    auto* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_set_static_metadata(element, "Kalvio DV pack source", "Source/File",
                                          "The frames of a DV file, cut to what their packs need", "Kalvio");
    AddPadTemplate(element, "src", GST_PAD_SRC, GST_PAD_ALWAYS, "video/x-dv");
    auto* base = GST_BASE_SRC_CLASS(klass);
    base->start = packSrcStart;
    base->stop = packSrcStop;
    base->negotiate = packSrcNegotiate;
    base->query = packSrcQuery;
    base->is_seekable = packSrcIsSeekable;
    base->create = packSrcCreate;
}

static void kalvio_dv_pack_src_init(KalvioDvPackSrc* self)
{
    self->fpsNum = 25;
    self->fpsDen = 1;
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
}
