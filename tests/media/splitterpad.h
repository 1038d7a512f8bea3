// The test pipelines' splitter: its pad that `detect` can take, linked to `queue` (the queue before
// `detect`) when the splitter adds it.
#pragma once

#include <gst/gst.h>

#include "media/pipeline.h"

namespace kalvio {

inline void LinkSplitterPad(TPipeline& p, GstElement* demux, GstElement* queue, GstElement* detect)
{
    p.OnPad(demux, [queue, detect](GstPad* pad) {
        if (!TPipeline::CanLink(pad, detect)) return;
        GstPad* sinkPad = gst_element_get_static_pad(queue, "sink");
        if (!gst_pad_is_linked(sinkPad)) gst_pad_link(pad, sinkPad);
        gst_object_unref(sinkPad);
    });
}

} // namespace kalvio
