/*
 * Registers the program's elements with GStreamer in one static plugin, so that pipelines can make
 * them by factory name. RegisterOwnElements hands over pluginInit as a callback, and GStreamer
 * calls it with the plugin object that the registrations are attached to.
 */
#include "media/filters/plugin.h"

#include <gst/gst.h>

#include "media/filters/gstaviwriter.h"
#include "media/filters/gstbgrconvert.h"
#include "media/filters/gstcontentdetect.h"
#include "media/filters/gstdvdecode.h"
#include "media/filters/gstdeinterlace.h"
#include "media/filters/gstdvdetect.h"
#include "media/filters/gstdvheader.h"
#include "media/filters/gstdvmux.h"
#include "media/filters/gstdvinlay.h"
#include "media/filters/gstdvpatch.h"
#include "media/filters/gstdvsplit.h"
#include "media/filters/gstoverlay.h"
#include "media/filters/gstpatchsrc.h"
#include "media/filters/gststamper.h"
#include "media/filters/gstwavdest.h"

namespace {

gboolean pluginInit(GstPlugin* plugin)
{
    // The chain stops at the first element refused and returns FALSE, so the ones after it are not
    // tried. A new element needs its header above and a link here.
    return GST_ELEMENT_REGISTER(kalviodvdetect, plugin) && GST_ELEMENT_REGISTER(kalviostamper, plugin)
           && GST_ELEMENT_REGISTER(kalviopatchsrc, plugin) && GST_ELEMENT_REGISTER(kalviocontenu, plugin)
           && GST_ELEMENT_REGISTER(kalviooverlay, plugin) && GST_ELEMENT_REGISTER(kalviodeinterlace, plugin)
           && GST_ELEMENT_REGISTER(kalviodvheader, plugin) && GST_ELEMENT_REGISTER(kalviowavdest, plugin)
           && GST_ELEMENT_REGISTER(kalviodvmux, plugin) && GST_ELEMENT_REGISTER(kalviodvpatch, plugin)
           && GST_ELEMENT_REGISTER(kalviodvinlay, plugin) && GST_ELEMENT_REGISTER(kalviodvsplit, plugin)
           && GST_ELEMENT_REGISTER(kalviaviwriter, plugin) && GST_ELEMENT_REGISTER(kalviobgrconvert, plugin)
           && GST_ELEMENT_REGISTER(kalviodvdecode, plugin);
}

} // namespace

bool kalvio::RegisterOwnElements()
{
    // GStreamer must be initialised before this call. The result is pluginInit's success as
    // GStreamer reports it.
    return gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "kalvio", "Kalvio's own elements",
                                      pluginInit, "8.1.0", "LGPL", "kalvio", "Kalvio", "");
}
