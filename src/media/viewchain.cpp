#include "media/viewchain.h"

#include <algorithm>
#include <thread>

#include "media/filters/plugin.h"

namespace kalvio {

const char* ViewConverterFactory(bool dvPictures) { return dvPictures ? BGRCONVERT_FACTORY : "videoconvert"; }

void SetUpViewConverter(GstElement* converter)
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Beyond four threads a PAL picture is converted no sooner (videoconvert gives each thread at
    // least 200 rows).
    if (converter) g_object_set(converter, "n-threads", std::clamp(cores, 2u, 4u), nullptr);
}

GstCaps* NewViewPictureCaps() { return gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGR", nullptr); }

} // namespace kalvio
