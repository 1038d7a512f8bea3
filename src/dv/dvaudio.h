// The sound of a consumer DV frame (25 Mbit/s): PCM samples in the nine audio DIF blocks of each
// DIF sequence, placed by the format's shuffling, and the AAUX source and source control packs
// that describe them. Writing touches only the audio blocks (never their 3-byte block
// identifiers); the header, subcode, VAUX and video blocks stay as they are.
//
// Modes: 16-bit linear stereo at 48, 44.1 or 32 kHz (left channel in the first half of the
// sequences, right in the second); 12-bit non-linear at 32 kHz with two stereo pairs (the first
// pair in the first half, the second in the second half).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalvio {

// Samples per channel a frame may carry, and the count the AAUX pack is relative to.
uint32_t DVAudioMinSamples(bool is525, uint32_t sampleRate); // 0 for an unknown rate
uint32_t DVAudioMaxSamples(bool is525, uint32_t sampleRate);
// Samples per channel of frame `index` (counted from 0) of a stream: constant in 625/50; in
// 525/60 at 48 kHz the five-frame pattern 1600, 1602, 1602, 1602, 1602, at the other rates the
// samples due by the end of the frame less those due by its start. 0 for an unknown rate.
uint32_t DVAudioSamplesInFrame(bool is525, uint32_t sampleRate, uint64_t index);

// 12-bit non-linear coding of a 16-bit sample, and back. The code 0x800 (a missing sample) is
// never produced and reads as 0.
uint16_t DVAudioEncode12(int16_t sample);
int16_t DVAudioDecode12(uint16_t code);

struct TDVAudioBlock {
    uint32_t sampleRate = 48000;
    bool twelveBit = false; // 32 kHz, two stereo pairs
    uint32_t samples = 0;   // per channel
    // Interleaved left/right samples of each pair (samples × 2 values); the second pair only in
    // 12-bit mode. Missing values are written as silence.
    const int16_t* pair[2] = {nullptr, nullptr};
};

// Writes the samples and the AAUX source and source control packs into a frame of n sequences
// (10 or 12). A source control pack the frame already has keeps its contents; other packs of
// the audio blocks (recording date and time…) stay. False, the frame untouched, for a rate the
// format has not, 12 bits at another rate than 32 kHz, or a sample count outside the frame's
// range.
bool WriteDVAudio(uint8_t* frame, int n, const TDVAudioBlock& audio);

struct TDVAudioSamples {
    uint32_t sampleRate = 0;
    bool twelveBit = false;
    uint32_t samples = 0;         // per channel
    std::vector<int16_t> pair[2]; // interleaved left/right; the second in 12-bit mode
};

// Reads the samples back by the frame's AAUX source pack. False when the pack is missing or
// describes what this format cannot hold.
bool ReadDVAudio(const uint8_t* frame, int n, TDVAudioSamples& out);

} // namespace kalvio
