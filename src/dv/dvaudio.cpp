/*
 * Stores PCM sound in a DV frame and reads it back. WriteDVAudio checks rate, depth and sample
 * count before its first write, then renews the AAUX packs, clears the sample areas and scatters
 * the samples. ReadDVAudio takes the same three facts from the first source pack found and gathers
 * the samples again. Both go through place() and audioBlock(), so a change there alters writing
 * and reading alike. The minimum counts belong to the stored form, since the pack holds only the
 * excess over them.
 */
#include "dv/dvaudio.h"

#include <algorithm>
#include <cstring>

#include "dv/dvcodes.h"

namespace kalvio {

namespace {

constexpr int AUDIO_BLOCKS = 9;
constexpr int DATA_START = 8; // after the block identifier and the pack
constexpr int DATA_BYTES = DV_BLOCK_SIZE - DATA_START;
constexpr int SOURCE_BLOCK[2] = {3, 0};  // AAUX source pack: even, odd sequences
constexpr int CONTROL_BLOCK[2] = {4, 1}; // AAUX source control pack

int rateCode(uint32_t rate)
{
    switch (rate) {
    case 48000: return 0;
    case 44100: return 1;
    case 32000: return 2;
    default: return -1;
    }
}

uint32_t rateOfCode(int code)
{
    static constexpr uint32_t rates[] = {48000, 44100, 32000};
    return code >= 0 && code < 3 ? rates[code] : 0;
}

// Where sample n of a channel lies: the sequence within its half of the frame, the audio block
// and the index of the value within the block. `half` is 5 (525/60) or 6 (625/50).
struct Place {
    int sequence, block, slot;
};

Place place(uint32_t n, int half)
{
    // Neighbouring samples land in different sequences and blocks: with half 5, sample 50 gives m
    // = 5, hence sequence (1 + 2 × 2) % 5 = 0, block 3 × 2 + 0 = 6 and slot 50 / 45 = 1.
    const uint32_t perRow = uint32_t(AUDIO_BLOCKS * half); // one value per block and half
    const int m = int(n % perRow);
    return {(m / 3 + 2 * (m % 3)) % half, 3 * (m % 3) + m / (half * 3), int(n / perRow)};
}

uint8_t* audioBlock(uint8_t* frame, int sequence, int block)
{
    return frame + size_t(sequence) * DV_SEQUENCE_SIZE + DVAudioBlockOffset(block);
}
const uint8_t* audioBlock(const uint8_t* frame, int sequence, int block)
{
    return frame + size_t(sequence) * DV_SEQUENCE_SIZE + DVAudioBlockOffset(block);
}

int16_t valueAt(const int16_t* pair, uint32_t index, uint32_t count) { return pair && index < count ? pair[index] : 0; }

} // namespace

uint32_t DVAudioMinSamples(bool is525, uint32_t sampleRate)
{
    switch (rateCode(sampleRate)) {
    case 0: return is525 ? 1580 : 1896;
    case 1: return is525 ? 1452 : 1742;
    case 2: return is525 ? 1053 : 1264;
    default: return 0;
    }
}

uint32_t DVAudioMaxSamples(bool is525, uint32_t sampleRate)
{
    switch (rateCode(sampleRate)) {
    case 0: return is525 ? 1620 : 1944;
    case 1: return is525 ? 1489 : 1786;
    case 2: return is525 ? 1080 : 1296;
    default: return 0;
    }
}

uint32_t DVAudioSamplesInFrame(bool is525, uint32_t sampleRate, uint64_t index)
{
    if (rateCode(sampleRate) < 0) return 0;
    if (!is525) return sampleRate / 25;
    if (sampleRate == 48000) return index % 5 == 0 ? 1600 : 1602;
    // rate × 1001 / 30000 samples a frame, counted exactly.
    auto due = [&](uint64_t frames) { return frames * sampleRate * 1001 / 30000; };
    // The difference of running totals carries the fraction over instead of losing it: at 44.1 kHz
    // the totals 1471, 2942 and 4414 give frames of 1471, 1471 and 1472 samples.
    return uint32_t(due(index + 1) - due(index));
}

uint16_t DVAudioEncode12(int16_t sample)
{
    const int x = sample;
    if (x >= -512 && x < 512) return uint16_t(x & 0xFFF);
    // Segments of 256 codes, each twice as coarse as the one before.
    const int magnitude = x >= 0 ? x : ~x; // ≥ 512
    // Ends at the smallest shift that brings the magnitude below 512: 1 for 512 to 1023, up to 6
    // for 16384 to 32767.
    int shift = 0;
    while ((magnitude >> (shift + 9)) != 0 && shift < 6) ++shift;
    // 5000 has shift 4 and gives 312 + 1024 = 1336, which DVAudioDecode12 reads as 4992. Negative
    // values mirror the positive ones around the middle of 0 and -1, hence the + 1 and - 1.
    int code = x >= 0 ? (x >> shift) + 256 * shift : ((x + 1) >> shift) - 256 * shift - 1;
    // -32768 comes to -2049 and is raised to -2047, because -2048 would be 0x800, the mark of a
    // missing sample.
    code = std::clamp(code, -2047, 2047);
    return uint16_t(code & 0xFFF);
}

int16_t DVAudioDecode12(uint16_t code)
{
    code &= 0xFFF;
    if (code == 0x800) return 0;
    const int c = code < 0x800 ? int(code) : int(code) - 0x1000;
    // The top four bits name the segment: 0, 1, 0xE and 0xF are linear, 2 to 7 have shifts 1 to 6,
    // and 8 to 0xD have shifts 6 down to 1.
    const int top = (code >> 8) & 0xF;
    if (top < 2 || top > 0xD) return int16_t(c);
    if (top < 8) {
        const int shift = top - 1;
        return int16_t((c - 256 * shift) * (1 << shift));
    }
    const int shift = 0xE - top;
    return int16_t((c + 256 * shift + 1) * (1 << shift) - 1);
}

bool WriteDVAudio(uint8_t* frame, int n, const TDVAudioBlock& audio)
{
    if (!frame || (n != 10 && n != 12)) return false;
    const bool is525 = n == 10;
    const int code = rateCode(audio.sampleRate);
    if (code < 0 || (audio.twelveBit && audio.sampleRate != 32000)) return false;
    // Within this range the excess over the minimum is at most 48, which fits the pack's six bits,
    // and each slot stays inside its block's 72 data bytes.
    if (audio.samples < DVAudioMinSamples(is525, audio.sampleRate)
        || audio.samples > DVAudioMaxSamples(is525, audio.sampleRate))
        return false;

    // The source control pack the frame has, or a neutral one.
    uint8_t control[DV_BLOCK_SIZE];
    uint8_t controlPack[5] = {DV_PACK_AAUX_SOURCE_CONTROL, 0x3F, 0xCF, 0xA0, 0xFF};
    // Saved before the loop below, which overwrites or blanks the control packs in the frame. The
    // pack starts at byte 3, after the block identifier.
    if (FindAudioBlock(frame, DV_PACK_AAUX_SOURCE_CONTROL, n, control)) std::memcpy(controlPack, control + 3, 5);

    // For 1602 samples at 48 kHz in 525/60 the second byte is 0x40 | 22 = 0x56; ReadDVAudio adds
    // the 22 back to 1580.
    const uint8_t sourcePack[5] = {
        DV_PACK_AAUX_SOURCE,
        uint8_t((audio.sampleRate == 44100 ? 0x80 : 0x00) | 0x40 // 44.1 kHz is never locked
                | ((audio.samples - DVAudioMinSamples(is525, audio.sampleRate)) & 0x3F)),
        uint8_t(audio.twelveBit ? 0x10 : 0x00), // two pairs; audio mode 0 (stereo)
        uint8_t(0xC0 | (is525 ? 0x00 : 0x20)),  // 50/60 flag, one audio block per channel
        uint8_t(0x80 | (code << 3) | (audio.twelveBit ? 1 : 0)),
    };

    const int half = n / 2;
    for (int s = 0; s < n; ++s)
        for (int b = 0; b < AUDIO_BLOCKS; ++b) {
            uint8_t* block = audioBlock(frame, s, b);
            // Source and control packs outside their own places are blanked: FindAudioBlock takes
            // the first match, so an old source pack in block 0 of sequence 0 would hide the new
            // one in block 3.
            uint8_t* pack = block + 3;
            if (b == SOURCE_BLOCK[s % 2])
                std::memcpy(pack, sourcePack, 5);
            else if (b == CONTROL_BLOCK[s % 2])
                std::memcpy(pack, controlPack, 5);
            else if (pack[0] == DV_PACK_AAUX_SOURCE || pack[0] == DV_PACK_AAUX_SOURCE_CONTROL)
                std::memset(pack, 0xFF, 5);
            // Slots the samples do not reach stay silent: 1600 samples leave 20 of a channel's
            // 1620 slots unused in 525/60.
            std::memset(block + DATA_START, 0, DATA_BYTES);
        }

    const uint32_t values = audio.samples * 2;
    for (uint32_t i = 0; i < audio.samples; ++i) {
        const Place p = place(i, half);
        if (!audio.twelveBit) {
            for (int channel = 0; channel < 2; ++channel) {
                // -32768 is the format's mark of a missing sample.
                const int16_t v = std::max<int16_t>(valueAt(audio.pair[0], 2 * i + channel, values), -32767);
                uint8_t* at = audioBlock(frame, p.sequence + channel * half, p.block) + DATA_START + 2 * p.slot;
                at[0] = uint8_t(uint16_t(v) >> 8);
                at[1] = uint8_t(v);
            }
        } else {
            for (int pairIndex = 0; pairIndex < 2; ++pairIndex) {
                const uint16_t l = DVAudioEncode12(valueAt(audio.pair[pairIndex], 2 * i, values));
                const uint16_t r = DVAudioEncode12(valueAt(audio.pair[pairIndex], 2 * i + 1, values));
                uint8_t* at = audioBlock(frame, p.sequence + pairIndex * half, p.block) + DATA_START + 3 * p.slot;
                at[0] = uint8_t(l >> 4);
                at[1] = uint8_t(r >> 4);
                at[2] = uint8_t(((l & 0xF) << 4) | (r & 0xF));
            }
        }
    }
    return true;
}

bool ReadDVAudio(const uint8_t* frame, int n, TDVAudioSamples& out)
{
    if (!frame || (n != 10 && n != 12)) return false;
    uint8_t block[DV_BLOCK_SIZE];
    if (!FindAudioBlock(frame, DV_PACK_AAUX_SOURCE, n, block)) return false;
    const bool is525 = n == 10;
    const uint32_t rate = rateOfCode((block[7] >> 3) & 0x07);
    const int quantisation = block[7] & 0x07;
    if (rate == 0 || quantisation > 1) return false;
    const uint32_t samples = DVAudioMinSamples(is525, rate) + (block[4] & 0x3F);
    const bool twelveBit = quantisation == 1;
    // A block holds 36 values of 16 bits or 24 pairs of 12 bits. This also turns down 12 bits at
    // 48 or 44.1 kHz: in 525/60 even the smaller minimum, 1452, exceeds 45 × 24 = 1080.
    const uint32_t capacity = uint32_t(AUDIO_BLOCKS * n / 2) * (twelveBit ? 24 : 36);
    if (samples > DVAudioMaxSamples(is525, rate) || samples > capacity) return false;

    // Filled aside and moved out at the end, so `out` keeps its old contents when the answer is
    // false.
    TDVAudioSamples r;
    r.sampleRate = rate;
    r.twelveBit = twelveBit;
    r.samples = samples;
    const int half = n / 2;
    for (int pairIndex = 0; pairIndex < (twelveBit ? 2 : 1); ++pairIndex) r.pair[pairIndex].resize(size_t(samples) * 2);
    for (uint32_t i = 0; i < samples; ++i) {
        const Place p = place(i, half);
        if (!twelveBit) {
            for (int channel = 0; channel < 2; ++channel) {
                const uint8_t* at = audioBlock(frame, p.sequence + channel * half, p.block) + DATA_START + 2 * p.slot;
                const int16_t v = int16_t(uint16_t(at[0] << 8 | at[1]));
                r.pair[0][2 * i + channel] = v == -32768 ? 0 : v;
            }
        } else {
            for (int pairIndex = 0; pairIndex < 2; ++pairIndex) {
                const uint8_t* at = audioBlock(frame, p.sequence + pairIndex * half, p.block) + DATA_START + 3 * p.slot;
                r.pair[pairIndex][2 * i] = DVAudioDecode12(uint16_t(at[0] << 4 | at[2] >> 4));
                r.pair[pairIndex][2 * i + 1] = DVAudioDecode12(uint16_t(at[1] << 4 | (at[2] & 0xF)));
            }
        }
    }
    out = std::move(r);
    return true;
}

} // namespace kalvio
