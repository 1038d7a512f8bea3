// The program's own GStreamer elements, registered once at start as the static plugin "kalvio".
// Each lives in its own file pair, whose header says what it does:
//   kalviodvdetect     gstdvdetect       the datecode detector's packs decoded per frame
//   kalviostamper      gststamper        the media times of the last buffer
//   kalviocontenu      gstcontentdetect  cuts found by picture content
//   kalviodvheader     gstdvheader       each frame's packs rewritten
//   kalviowavdest      gstwavdest        PCM written as a WAV file
//   kalviodvmux        gstdvmux          PCM written into the frames' audio blocks
//   kalviooverlay      gstoverlay        the datecode drawn into the picture
//   kalviodeinterlace  gstdeinterlace    motion-adaptive deinterlacing
//   kalviodvpatch      gstdvpatch        DV frames coded again where they were drawn on
//   kalviodvinlay      gstdvinlay        the datecode burned into DV frames on several threads
//   kalviopatchsrc     gstpatchsrc       a file read with a few bytes replaced
//   kalviodvsplit      gstdvsplit        an interleaved DV stream split into video and sound
//   kalviaviwriter     gstaviwriter      DV AVI files of type 1 or 2 written
//   kalviobgrconvert   gstbgrconvert     the DV decoder's pictures converted to BGR
//   kalviodvdecode     gstdvdecode       DV video decoded by libavcodec's DV decoder alone
// Their plain C++ logic (detectors, header filter, WAV writer, overlay, deinterlacer, stamper,
// patched file) is in src/analysis, without GStreamer.
#pragma once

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
constexpr const char* DVPATCH_FACTORY = "kalviodvpatch";
constexpr const char* DVINLAY_FACTORY = "kalviodvinlay";
constexpr const char* DVSPLIT_FACTORY = "kalviodvsplit";
constexpr const char* AVIWRITER_FACTORY = "kalviaviwriter";
constexpr const char* BGRCONVERT_FACTORY = "kalviobgrconvert";
constexpr const char* DVDECODE_FACTORY = "kalviodvdecode";

// Class identifiers of the own filters.
constexpr const char* DETECTOR_CLASS_ID = "{E87CC8D6-571D-4927-AC63-AEE089DF6B39}";
constexpr const char* STAMPER_CLASS_ID = "{775357D7-A918-4C06-875C-B60697623D34}";
constexpr const char* CONTENU_CLASS_ID = "{0172F519-B1AC-4EDB-8BAA-98A8CBEA8270}";

// Registers every element above, once, as the static plugin "kalvio" (any thread); false when
// GStreamer refused one.
bool RegisterOwnElements();

} // namespace kalvio
