// The metadata packs of a consumer DV frame (25 Mbit/s): timecode, recording date and time,
// aspect, system and audio format. Stateless routines over one frame in memory; nothing here
// allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/datetime.h"

namespace kalvio {

constexpr int DV_SEQUENCE_SIZE = 12000;
constexpr int DV_BLOCK_SIZE = 80;
constexpr int DV_FRAME_SIZE_525 = 120000;         // 10 sequences, 29.97 frames/s
constexpr int DV_FRAME_SIZE_625 = 144000;         // 12 sequences, 25 frames/s
constexpr int64_t DV_FRAME_DURATION_525 = 333667; // 100-ns units
constexpr int64_t DV_FRAME_DURATION_625 = 400000;

// Pack identifiers.
enum : uint8_t {
    DV_PACK_TIMECODE = 0x13,
    DV_PACK_AAUX_SOURCE = 0x50,
    DV_PACK_AAUX_SOURCE_CONTROL = 0x51,
    DV_PACK_VAUX_SOURCE = 0x60,
    DV_PACK_VAUX_SOURCE_CONTROL = 0x61,
    DV_PACK_REC_DATE = 0x62,
    DV_PACK_REC_TIME = 0x63,
    DV_PACK_EMPTY = 0xFF,
};

struct TDVTimecode {
    uint8_t hours = 0, minutes = 0, seconds = 0, frames = 0;
};

struct TDVRecDateTime {
    int32_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct TDVAudioFormat {
    uint32_t sampleRate = 0, bitsPerSample = 0, channels = 0;
};

// Sequence count for a frame of that many bytes, 0 when it is no DV frame.
int DVSequenceCount(size_t frameBytes);

// Offsets of the packs, counted from the start of a DIF sequence.
constexpr int DVSubcodePackOffset(int block /*1..2*/, int syncBlock /*0..5*/)
{
    return DV_BLOCK_SIZE * block + 6 + 8 * syncBlock;
}
constexpr int DVVauxPackOffset(int block /*3..5*/, int pack /*0..14*/) { return DV_BLOCK_SIZE * block + 3 + 5 * pack; }
constexpr int DVAudioBlockOffset(int k /*0..8*/) { return 480 + 1280 * k; }

bool FindPack(const uint8_t* frame, uint8_t id, int n, uint8_t pack[5]);
bool FindAudioBlock(const uint8_t* frame, uint8_t id, int n, uint8_t block[80]);

bool DecodeTimecode(const uint8_t* frame, int n, TDVTimecode& tc);
bool DecodeRecDateTime(const uint8_t* frame, int n, TDVRecDateTime& dt);
bool DecodeAudioFormat(const uint8_t* frame, int n, TDVAudioFormat& format);
bool DecodeWideScreen(const uint8_t* frame, int n, bool& wide);
bool DecodeSystem(const uint8_t* frame, bool& is525);

void StampRecDateTime(uint8_t* frame, int n, const TDVRecDateTime& dt);
void StampWideScreen(uint8_t* frame, int n, bool wide);

// Two-digit year of a date pack to a four-digit year (95–99 → 1995–1999, 00–94 → 2000–2094).
int32_t DVFullYear(int twoDigits);

// The calendar date-time of the packs; false for an impossible date or time.
bool RecDateTimeToDateTime(const TDVRecDateTime& dt, TDateTime& out);

} // namespace kalvio
