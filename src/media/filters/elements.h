// The program's own GStreamer elements, registered once at start (a static plugin):
//   kalviodvdetect  "Brezac dv_sceneDetect"   in place, video/x-dv; property "detector"
//                    (a Tdv_sceneDetect*, owned by the module that made it) — decodes each
//                    frame's packs and attaches the frame's record to the buffer
//   kalviostamper   "Brezac DV_Mediastamper"  in place, any caps; property "stamper"
//                    (a TDV_MediaStamper*)
//   kalviocontenu   "Brezac SceneContenuDetecter"  in place, video/x-raw,format=BGR; property
//                    "detector" (a TSceneDetectContenu*) — finds cuts by picture content
//   kalviodvheader  "Brezac cf_DVHeader"  in place, video/x-dv; property "dvheader" (a
//                    Tdv_DVheader*) — rewrites each frame's packs from the frame's own record
//   kalviowavdest   "WavDest filter"  sink, audio/x-raw PCM; property "location" — writes a WAV
//                    file whose header is completed at the end of the stream and on stop
//   kalviodvmux     "Brezac DV audio mux"  sink pads "video" (video/x-dv) and "audio_0",
//                    "audio_1" (requested; audio/x-raw S16LE stereo); src video/x-dv
//                    systemstream=true — writes the audio into the frames' audio blocks
//   kalviooverlay   "Brezac cf_Superposer"  in place, video/x-raw in BGR, I420, Y41B or Y42B; property
//                    "superposer" (a Tdv_Superposer*) — draws the datecode text from each
//                    frame's own record (overlay.h)
//   kalviodeinterlace "Brezac dv_deinter"  in place, video/x-raw,format=BGR (deinterlacer.h)
//   kalviodvpacksrc "Kalvio DV pack source"  source, video/x-dv first-sequence=true; property
//                    "location" — each frame cut to what its packs need (dvpacksrc.cpp)
//   kalviodvpatch   "Kalvio DV patch"  video/x-raw I420 720×576 or Y41B 720×480 in, video/x-dv
//                    out; property "caps" (the DV caps sent) — each picture's own DV frame with
//                    the segments of the area drawn on coded again (dvpatchelement.cpp)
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
constexpr const char* OVERLAY_FACTORY = "kalviooverlay";
constexpr const char* DEINTER_FACTORY = "kalviodeinterlace";
constexpr const char* DVHEADER_FACTORY = "kalviodvheader";
constexpr const char* WAVDEST_FACTORY = "kalviowavdest";
constexpr const char* DVMUX_FACTORY = "kalviodvmux";
constexpr const char* DVPACKSRC_FACTORY = "kalviodvpacksrc";
constexpr const char* DVPATCH_FACTORY = "kalviodvpatch";

// Class identifiers of the own filters.
constexpr const char* DETECTOR_CLASS_ID = "{E87CC8D6-571D-4927-AC63-AEE089DF6B39}";
constexpr const char* STAMPER_CLASS_ID = "{775357D7-A918-4C06-875C-B60697623D34}";
constexpr const char* CONTENU_CLASS_ID = "{0172F519-B1AC-4EDB-8BAA-98A8CBEA8270}";

bool RegisterOwnElements();
// The type of the content scene detector element (contentdetectorelement.cpp).
GType ContenuDetectType();
// The overlay and deinterlace elements (overlayelement.cpp, deinterlacer.cpp).
GType SuperposerType();
GType DeinterlaceType();
// The DV header filter, WAV writer and DV audio muxer elements (their own files).
GType DVHeaderType();
GType WaveDestType();
GType DVMuxType();
GType DVPackSrcType();
GType DVPatchType();

} // namespace kalvio
