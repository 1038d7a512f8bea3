// The stream formats of an AVI stream list: the video information header (BITMAPINFOHEADER) of
// a "vids" stream and the WAVEFORMATEX of an "auds" stream, read from its "strf" chunk.
#pragma once

#include <cstdint>

namespace kalvio {

class TAvistream;

// The parts of a video information header the program reads.
struct TVideoFormat {
    int64_t avgTimePerFrame = 0; // 100-ns units
    uint32_t bitRate = 0;
    int32_t width = 0, height = 0;
    uint32_t compression = 0; // four-character code
    uint16_t bitCount = 0;
    uint32_t sizeImage = 0;
};

// WAVEFORMATEX.
struct TWaveFormat {
    uint16_t formatTag = 0, channels = 0;
    uint32_t samplesPerSec = 0, avgBytesPerSec = 0;
    uint16_t blockAlign = 0, bitsPerSample = 0, cbSize = 0;
};

// The bitmap header of the stream's format, its frame duration from the stream header's scale
// and rate; false when the format is shorter than a bitmap header (40 bytes).
bool VideoFormatOf(const TAvistream& stream, TVideoFormat& video);
// The wave format of the stream; false when shorter than 16 bytes (cbSize 0 below 18).
bool WaveFormatOf(const TAvistream& stream, TWaveFormat& wave);

} // namespace kalvio
