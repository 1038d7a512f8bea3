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

// The DV frame a picture was decoded from, and the area of the picture drawn on since (empty
// when nothing was): the frame can then be coded again just where the picture changed.
struct KalvioSourceFrameMeta {
    GstMeta meta;
    GstMemory* frame; // the DV frame's bytes, referenced
    int left, top, width, height;
};

GType KalvioSourceFrameMetaApiType();
// Attaches the frame's own bytes to a writable DV buffer.
KalvioSourceFrameMeta* AddSourceFrameMeta(GstBuffer* buffer);
KalvioSourceFrameMeta* GetSourceFrameMeta(GstBuffer* buffer);

} // namespace kalvio
