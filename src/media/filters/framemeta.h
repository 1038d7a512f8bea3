// The record of a DV frame, travelling with its buffer: filters further down (overlay, DV
// header) read the record of the very frame they work on, whatever queues and decoders lie
// between them and the detector.
#pragma once

#include <gst/gst.h>

#include "analysis/dvframeinfo.h"

namespace kalvio {

struct KalvioFrameMeta {
    GstMeta meta;
    TDVFrameInfo info;
    int blockCount; // DIF sequences of the frame (10 or 12)
    TMetadataBlock blocks[METADATA_SLOTS];
};

GType KalvioFrameMetaApiType();
const GstMetaInfo* KalvioFrameMetaInfo();

// Attaches (or replaces) the record on a writable buffer.
KalvioFrameMeta* AddFrameMeta(GstBuffer* buffer, const TDVFrameInfo& info, const TMetadataBlock* blocks, int count);
// The record of a buffer, or null.
const KalvioFrameMeta* GetFrameMeta(GstBuffer* buffer);

} // namespace kalvio
