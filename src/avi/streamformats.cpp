/*
 * Copies the bitmap header or the wave header held in a stream's format bytes into plain structs,
 * using the little-endian readers. Each function checks the stored length before it reads, and
 * leaves the output untouched when it returns false.
 */
#include "avi/streamformats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "avi/aviinfo.h"
#include "avi/riff.h"
#include "text/timeunits.h"

namespace kalvio {

using riff::le16;
using riff::le32;

bool VideoFormatOf(const TAvistream& s, TVideoFormat& v)
{
    if (s.formatSize < 40) return false;
    const uint8_t* b = s.format.data();
    v.width = int32_t(le32(b + 4));
    // Negative for a picture stored top-down; the most negative value has no positive twin.
    v.height = int32_t(std::min<int64_t>(std::llabs(int64_t(int32_t(le32(b + 8)))), INT32_MAX));
    v.bitCount = le16(b + 14);
    v.compression = le32(b + 16);
    v.sizeImage = le32(b + 20);
    // Scale 1 and rate 25 give 400000 units, or 40 ms a frame. A rate of 0 gives 0 instead of a
    // division by zero.
    v.avgTimePerFrame = s.rate() ? int64_t(std::llround(kUnitsPerSecondF * double(s.scale()) / double(s.rate()))) : 0;
    v.bitRate = 0;
    return true;
}

bool WaveFormatOf(const TAvistream& s, TWaveFormat& w)
{
    if (s.formatSize < 16) return false;
    const uint8_t* b = s.format.data();
    w.formatTag = le16(b);
    w.channels = le16(b + 2);
    w.samplesPerSec = le32(b + 4);
    w.avgBytesPerSec = le32(b + 8);
    w.blockAlign = le16(b + 12);
    w.bitsPerSample = le16(b + 14);
    // The short 16-byte form ends before this field, so it is read only when it is there.
    w.cbSize = s.formatSize >= 18 ? le16(b + 16) : 0;
    return true;
}

} // namespace kalvio
