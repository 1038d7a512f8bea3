// The overlay settings handed to the overlays and the datecode detectors: the two line templates
// that WhatIncrust chooses (the custom ones filled with the displayed file's texts), the date
// formats, the font, the position and alignment, the timing, the duration and the outline.
#pragma once

#include <QString>

namespace kalvio {

struct TSettingValues;
class TaviFichier;
class Tdv_Superposer;
class Tdv_sceneDetect;

// The two overlay line templates that `WhatIncrust` gives: 0 "%D1" and "%D2"; 1 an empty line
// and "%T"; 2 the custom templates, "%D" of line 1 turned into "%D1" and that of line 2 into
// "%D2".
void IncrustLineTemplates(const TSettingValues& settings, QString& line1, QString& line2);

// The process-wide date formats (the line templates and the time shift stay) and the detector's
// display mode and duration from the overlay settings, for a video at fps.
void ApplyIncrustSettings(const TSettingValues& settings, double fps, Tdv_sceneDetect& detector);

// The two line templates of IncrustLineTemplates for `entry`: with the custom
// templates (WhatIncrust 2) the file codes %F, %E, %P, %C, %I, %A and %U are replaced by the
// entry's texts (ExpandOverlayTemplate); %D1, %D2 and %T stay for the overlay. Without an entry
// the file codes stay as they are.
void OverlayLineTemplates(const TSettingValues& settings, const TaviFichier* entry, QString& line1, QString& line2);

// The process-wide display texts: the two line templates for `entry` and the two date formats
// (FormatDatecode1, FormatDatecode2). The display time shift stays.
void ApplyIncrustTexts(const TSettingValues& settings, const TaviFichier* entry);

// What the conversions set on their overlay: font (IncrustFont, size −1 = automatic), position
// (IncrustX, IncrustY) and the alignment (0 left, 1 centred, 2 right, 3 subtitle).
void ApplyIncrustPlacement(const TSettingValues& settings, int alignment, Tdv_Superposer& overlay);

// The playback overlay: the placement above, then WhenIncrust, DureeIncrustation and BorderSize.
void ApplyIncrustSettings(const TSettingValues& settings, int alignment, Tdv_Superposer& overlay);

// Everything the playback module takes from the overlay settings: the display texts for the
// displayed `entry` (null when none), its overlay, and its detector's display timing for a video
// at `fps` frames per second (0 when unknown).
void ApplyPlaybackIncrust(const TSettingValues& settings, int alignment, const TaviFichier* entry, double fps,
                          Tdv_Superposer& overlay, Tdv_sceneDetect& detector);

} // namespace kalvio
