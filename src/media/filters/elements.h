// The program's own GStreamer elements, registered once at start (a static plugin):
//   kalviodvdetect  "Brezac dv_sceneDetect"   in place, video/x-dv; property "detector"
//                    (a Tdv_sceneDetect*, owned by the module that made it) — decodes each
//                    frame's packs and attaches the frame's record to the buffer
//   kalviostamper   "Brezac DV_Mediastamper"  in place, any caps; property "stamper"
//                    (a TDV_MediaStamper*)
//   kalviocontenu   "Brezac SceneContenuDetecter"  in place, video/x-raw,format=BGR; property
//                    "detector" (a TSceneDetectContenu*) — finds cuts by picture content
//   kalviopatchsrc  a file source that reads the file with a few bytes replaced; properties
//                    "location", "patch-offset", "patch-offset-2",
//                    "patch-fourcc"
#pragma once

#include <glib-object.h>

namespace kalvio {

constexpr const char* DETECTOR_FACTORY = "kalviodvdetect";
constexpr const char* STAMPER_FACTORY = "kalviostamper";
constexpr const char* PATCHSRC_FACTORY = "kalviopatchsrc";
constexpr const char* CONTENU_FACTORY = "kalviocontenu";

// Class identifiers of the own filters.
constexpr const char* DETECTOR_CLASS_ID = "{E87CC8D6-571D-4927-AC63-AEE089DF6B39}";
constexpr const char* STAMPER_CLASS_ID = "{775357D7-A918-4C06-875C-B60697623D34}";
constexpr const char* CONTENU_CLASS_ID = "{0172F519-B1AC-4EDB-8BAA-98A8CBEA8270}";

bool RegisterOwnElements();
// The type of the content scene detector element (dv_scenecontenu.cpp).
GType ContenuDetectType();

} // namespace kalvio
