/*
 * Defines two buffer metas that travel with DV frames: one carries the analysed record of a frame,
 * the other a reference to the frame's own bytes plus a rectangle. GStreamer calls the init,
 * transform and free functions as buffers are made, copied and released, while elements use the
 * Add and Get functions. The transform functions go back through the same add paths, so a buffer
 * ends up with at most one meta of each kind.
 */
#include "media/filters/framemeta.h"

#include <algorithm>
#include <cstring>

namespace kalvio {

namespace {

// No free function is registered for this meta, so the record and its blocks must not own anything
// that needs a destructor. The blocks stay unset here; entries from blockCount on hold no valid
// data.
gboolean metaInit(GstMeta* meta, gpointer, GstBuffer*)
{
    auto* m = reinterpret_cast<KalvioFrameMeta*>(meta);
    m->info = TDVFrameInfo{};
    m->blockCount = 0;
    return TRUE;
}

gboolean metaTransform(GstBuffer* dest, GstMeta* meta, GstBuffer*, GQuark type, gpointer)
{
    // Copies, and every other transform (scaling, conversion, decoding) keep the record: it
    // describes the frame, not its bytes.
    (void)type;
    const auto* m = reinterpret_cast<KalvioFrameMeta*>(meta);
    return AddFrameMeta(dest, m->info, m->blocks, m->blockCount) != nullptr;
}

gboolean sourceInit(GstMeta* meta, gpointer, GstBuffer*)
{
    auto* m = reinterpret_cast<KalvioSourceFrameMeta*>(meta);
    m->frame = nullptr;
    m->left = m->top = m->width = m->height = 0;
    return TRUE;
}

void sourceFree(GstMeta* meta, GstBuffer*)
{
    auto* m = reinterpret_cast<KalvioSourceFrameMeta*>(meta);
    if (m->frame) gst_memory_unref(m->frame);
    m->frame = nullptr;
}

// Declared ahead because the calls form a ring: sourceTransform needs addSource, which needs
// sourceInfo, which registers sourceTransform.
KalvioSourceFrameMeta* addSource(GstBuffer* buffer, GstMemory* frame);

gboolean sourceTransform(GstBuffer* dest, GstMeta* meta, GstBuffer*, GQuark, gpointer)
{
    // Decoding and copies keep it: the picture still shows that frame.
    const auto* m = reinterpret_cast<KalvioSourceFrameMeta*>(meta);
    if (!m->frame) return TRUE;
    // The copy takes its own reference, which its own sourceFree gives back. addSource leaves the
    // rectangle at zero, hence the four assignments below.
    KalvioSourceFrameMeta* copy = addSource(dest, gst_memory_ref(m->frame));
    if (!copy) return FALSE;
    copy->left = m->left;
    copy->top = m->top;
    copy->width = m->width;
    copy->height = m->height;
    return TRUE;
}

const GstMetaInfo* sourceInfo()
{
    static const GstMetaInfo* info =
        gst_meta_register(KalvioSourceFrameMetaApiType(), "KalvioSourceFrameMeta", sizeof(KalvioSourceFrameMeta),
                          sourceInit, sourceFree, sourceTransform);
    return info;
}

// Takes the reference on `frame`.
KalvioSourceFrameMeta* addSource(GstBuffer* buffer, GstMemory* frame)
{
    // Removing the old meta runs sourceFree, which drops its reference on the earlier frame.
    if (auto* old = GetSourceFrameMeta(buffer)) gst_buffer_remove_meta(buffer, &old->meta);
    auto* m = reinterpret_cast<KalvioSourceFrameMeta*>(gst_buffer_add_meta(buffer, sourceInfo(), nullptr));
    if (!m) {
        // The reference was handed over by the caller, so it has to be dropped on failure too.
        gst_memory_unref(frame);
        return nullptr;
    }
    m->frame = frame;
    return m;
}

} // namespace

GType KalvioSourceFrameMetaApiType()
{
    static GType type = [] {
        static const gchar* tags[] = {nullptr};
        return gst_meta_api_type_register("KalvioSourceFrameMetaAPI", tags);
    }();
    return type;
}

KalvioSourceFrameMeta* AddSourceFrameMeta(GstBuffer* buffer)
{
    // Returns a new reference, on merged memory if the buffer has several blocks; addSource takes
    // it over.
    GstMemory* all = gst_buffer_get_all_memory(buffer);
    return all ? addSource(buffer, all) : nullptr;
}

KalvioSourceFrameMeta* GetSourceFrameMeta(GstBuffer* buffer)
{
    return reinterpret_cast<KalvioSourceFrameMeta*>(gst_buffer_get_meta(buffer, KalvioSourceFrameMetaApiType()));
}

GType KalvioFrameMetaApiType()
{
    static GType type = [] {
        static const gchar* tags[] = {nullptr}; // no tags: carried along by every element
        return gst_meta_api_type_register("KalvioFrameMetaAPI", tags);
    }();
    return type;
}

const GstMetaInfo* KalvioFrameMetaInfo()
{
    static const GstMetaInfo* info = gst_meta_register(KalvioFrameMetaApiType(), "KalvioFrameMeta",
                                                       sizeof(KalvioFrameMeta), metaInit, nullptr, metaTransform);
    return info;
}

KalvioFrameMeta* AddFrameMeta(GstBuffer* buffer, const TDVFrameInfo& info, const TMetadataBlock* blocks, int count)
{
    auto* m = reinterpret_cast<KalvioFrameMeta*>(gst_buffer_get_meta(buffer, KalvioFrameMetaApiType()));
    if (!m) m = reinterpret_cast<KalvioFrameMeta*>(gst_buffer_add_meta(buffer, KalvioFrameMetaInfo(), nullptr));
    if (!m) return nullptr;
    m->info = info;
    // Without blocks the count is stored as 0 whatever the caller passed, and a count above
    // METADATA_SLOTS is cut to the array's size.
    m->blockCount = blocks ? std::min(count, METADATA_SLOTS) : 0;
    for (int i = 0; i < m->blockCount; ++i) m->blocks[i] = blocks[i];
    return m;
}

const KalvioFrameMeta* GetFrameMeta(GstBuffer* buffer)
{
    return reinterpret_cast<const KalvioFrameMeta*>(gst_buffer_get_meta(buffer, KalvioFrameMetaApiType()));
}

} // namespace kalvio
