// Everything the packs of one DV frame tell, decoded in one go.
#pragma once

#include "dv/dvcodes.h"

namespace kalvio {

struct DVFrameMeta {
    bool hasRecDateTime = false; // date and time packs found
    TDVRecDateTime recDateTime;
    bool hasDatecode = false; // …and they make a real calendar date
    TDateTime datecode = 0;
    bool hasTimecode = false;
    TDVTimecode timecode;
    bool hasWide = false;
    bool wide = false;
    bool hasSystem = false;
    bool is525 = false;
    bool hasAudio = false;
    TDVAudioFormat audio;
};

// Decodes a whole frame of n sequences.
DVFrameMeta DecodeFrameMeta(const uint8_t* frame, int n);

// Decodes from the first DIF sequence alone (DV_SEQUENCE_SIZE bytes). True when every pack was
// found there, so that the result equals what the whole frame gives; false when the rest of the
// frame is needed.
bool DecodeFrameMetaFromFirstSequence(const uint8_t* sequence0, DVFrameMeta& meta);

} // namespace kalvio
