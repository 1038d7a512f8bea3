// The damage one DV frame records about itself (25 Mbit/s consumer format), read from its bytes
// without decoding the picture: the error status of every video DIF block and the error codes
// of its sound samples. A camcorder or a deck playing a worn tape marks each compressed block it
// could not read: STA 0 is a good block, 7 and F a block left in error, any other value a block
// the player replaced (concealed) from elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kalvio {

constexpr int DV_STA_VALUES = 16;
constexpr int DV_MAX_SEQUENCES = 12;
constexpr int DV_VIDEO_BLOCKS_PER_SEQUENCE = 135;

// Whether a video block's status says it holds an error left as it is (7 or F).
constexpr bool DVStaUnconcealed(int sta) { return sta == 0x7 || sta == 0xF; }

struct TDVFrameDamage {
    int sequences = 0; // 10 or 12
    // Video blocks by STA value, per DIF sequence and for the whole frame.
    uint16_t sequenceSta[DV_MAX_SEQUENCES][DV_STA_VALUES] = {};
    uint32_t sta[DV_STA_VALUES] = {};
    uint32_t damagedBlocks = 0;     // STA other than 0
    uint32_t unconcealedBlocks = 0; // STA 7 or F
    // No video block of the frame has STA 0.
    bool fullyConcealed = false;
    // The AAUX source pack told how many samples the frame holds, so that they were checked.
    bool audioChecked = false;
    // Samples holding the error code (0x8000 in 16-bit, 0x800 in 12-bit), counted below the
    // pack's sample count and in the channels it declares only.
    uint32_t audioErrors = 0;

    bool Damaged() const { return damagedBlocks > 0 || audioErrors > 0; }
};

// Reads the damage of a whole frame of `size` bytes (120000 or 144000). False, `out` untouched,
// for any other size.
bool AnalyseDVFrameDamage(const uint8_t* frame, size_t size, TDVFrameDamage& out);

// The drop-frame flag (DF, bit 6 of PC1) of the frame's first timecode pack; false when the
// frame has no timecode pack.
bool DecodeTimecodeDropFrame(const uint8_t* frame, int n, bool& dropFrame);

} // namespace kalvio
