/*
 * Runs GStreamer's start-up and the registration of the frame metadata and elements under one
 * once-flag, so a failed first attempt stays false for every later caller.
 */
#include "media/gstsetup.h"

#include <mutex>

#include <gst/gst.h>

#include "media/filters/plugin.h"
#include "media/filters/framemeta.h"

namespace kalvio {

bool EnsureMediaFramework()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            if (error) g_error_free(error);
            return;
        }
        KalvioFrameMetaInfo();
        ready = RegisterOwnElements();
    });
    return ready;
}

} // namespace kalvio
