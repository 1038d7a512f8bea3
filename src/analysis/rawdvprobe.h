// What a raw DV file (a bare stream of DV frames, as Linux capture tools write it) tells the
// file list, read from its bytes: the first frame's packs, the frame count from the file's
// length. No pipeline is needed for it.
#pragma once

#include <QString>

#include "analysis/probeformats.h"

namespace kalvio {

// Whether the name is that of a raw DV file: ".dv" or ".dif", any letter case.
bool HasRawDVExtension(const QString& path);

// True when `path` is a raw DV file by its name and its content; `results` then holds its streams as a type-2 file would
// show them (DV video, 16-bit PCM at the frame's audio rate) and the first frame's packs, with
// rawDV set. False (results left empty) for anything else, an AVI file included.
bool ProbeRawDV(const QString& path, TProbeResults& results);

// True when the file starts like a raw DV stream (the first header block of a DV frame).
bool IsRawDVFile(const QString& path);

} // namespace kalvio
