// kalviopatchsrc: a file source that reads the file with a few bytes replaced (TPatchedFile).
// Properties "location", "patch-offset", "patch-offset-2" (-1: none) and "patch-fourcc" (the
// four bytes read at both offsets).
#pragma once

#include <gst/base/gstbasesrc.h>

G_BEGIN_DECLS

#define KALVIO_TYPE_PATCH_SRC (kalvio_patch_src_get_type())
G_DECLARE_FINAL_TYPE(KalvioPatchSrc, kalvio_patch_src, KALVIO, PATCH_SRC, GstBaseSrc)
GST_ELEMENT_REGISTER_DECLARE(kalviopatchsrc)

G_END_DECLS
