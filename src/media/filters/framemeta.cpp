#include "media/filters/framemeta.h"

#include <algorithm>
#include <cstring>

namespace kalvio {

namespace {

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

} // namespace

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
    m->blockCount = blocks ? std::min(count, METADATA_SLOTS) : 0;
    for (int i = 0; i < m->blockCount; ++i) m->blocks[i] = blocks[i];
    return m;
}

const KalvioFrameMeta* GetFrameMeta(GstBuffer* buffer)
{
    return reinterpret_cast<const KalvioFrameMeta*>(gst_buffer_get_meta(buffer, KalvioFrameMetaApiType()));
}

} // namespace kalvio
