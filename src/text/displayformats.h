// Texts for durations, frame positions and audio format tags.
#pragma once

#include <QString>
#include <cstdint>

namespace kalvio {

// Duration in 100-ns units cut into h/mn/s and frames of framePeriod (100-ns units):
// "1h 02mn 03s 04fr", "2mn 03s 04fr", "3s 04fr" or "4fr".
QString FrameDurationText(int64_t framePeriod, int64_t duration);

// Duration in 100-ns units with milliseconds: "1h 02mn 03s 040ms" … "40millièmes".
QString MsDurationText(int64_t duration);

// A number of frames at fps frames per second: "1:02:03:04", "02:03:04" or "03:04"; "??" without rate.
QString FrameCountDurationText(int32_t count, double fps);

// Start or end time of a subtitle at frame number frame: "01:02:03,040".
QString SubRipTime(uint32_t frame, double fps);

// Registered name of a wave format tag without its common prefix, or "Inconnu".
QString AudioFormatName(uint16_t tag);

} // namespace kalvio
