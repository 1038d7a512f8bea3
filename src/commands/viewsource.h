// The playback module's view of a list entry.
#pragma once

#include "files/fileentry.h"
#include "media/playback.h"

namespace kalvio {

inline TViewSource ViewSourceOf(const TaviFichier& entry)
{
    TViewSource s;
    s.path = entry.FullPath();
    s.isDV = entry.IsDV();
    s.dvType = entry.DVType();
    // Only the exact text "N/A" counts as no description: an empty text or another letter case
    // still sets the flag, and the audio flag below follows the same rule.
    s.hasVideoDescription = entry.PictureText() != QLatin1String("N/A");
    s.hasAudioDescription = entry.AudioText() != QLatin1String("N/A");
    s.framesPerSecond = entry.FramesPerSecond();
    s.frameCount = entry.FrameCount();
    s.timeShift = entry.DisplayShift();
    return s;
}

} // namespace kalvio
