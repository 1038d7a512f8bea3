#include "dv/dvdamage.h"

#include <algorithm>

#include "dv/dvaudio.h"
#include "dv/dvcodes.h"

namespace kalvio {

namespace {

constexpr int FIRST_DATA_BLOCK = 6; // after the header, subcode and VAUX blocks
constexpr int BLOCKS_PER_SEQUENCE = 150;
constexpr int AUDIO_BLOCKS = 9;
constexpr int AUDIO_DATA_START = 8; // after the block identifier and the AAUX pack

bool isAudioBlock(int block) { return block >= FIRST_DATA_BLOCK && (block - FIRST_DATA_BLOCK) % 16 == 0; }

// Which sample of its channel, modulo a row of the shuffling, the first value of each audio
// block holds: the inverse of the placement the sound is written with (sample m of a row lies in
// sequence (m / 3 + 2 (m % 3)) mod half, block 3 (m % 3) + m / (3 half)). `half` is 5 or 6.
struct RowStarts {
    int first[6][AUDIO_BLOCKS];
};

RowStarts makeRowStarts(int half)
{
    RowStarts r{};
    for (int m = 0; m < AUDIO_BLOCKS * half; ++m)
        r.first[(m / 3 + 2 * (m % 3)) % half][3 * (m % 3) + m / (half * 3)] = m;
    return r;
}

const RowStarts& rowStarts(int half)
{
    static const RowStarts five = makeRowStarts(5), six = makeRowStarts(6);
    return half == 5 ? five : six;
}

uint32_t rateOfCode(int code)
{
    static constexpr uint32_t rates[] = {48000, 44100, 32000};
    return code >= 0 && code < 3 ? rates[code] : 0;
}

// What the AAUX source pack says of the frame's sound; false when it has none the format can
// hold (the same reading as the sound's own decoder).
struct SoundLayout {
    bool twelveBit = false;
    uint32_t samples = 0;
    int channels = 0;
};

bool readSoundLayout(const uint8_t* frame, int n, SoundLayout& out)
{
    uint8_t block[DV_BLOCK_SIZE];
    if (!FindAudioBlock(frame, DV_PACK_AAUX_SOURCE, n, block)) return false;
    const uint32_t rate = rateOfCode((block[7] >> 3) & 0x07);
    const int quantisation = block[7] & 0x07;
    if (rate == 0 || quantisation > 1) return false;
    const bool is525 = n == 10;
    const bool twelveBit = quantisation == 1;
    const uint32_t samples = DVAudioMinSamples(is525, rate) + (block[4] & 0x3F);
    const uint32_t capacity = uint32_t(AUDIO_BLOCKS * n / 2) * (twelveBit ? 24 : 36);
    if (samples > DVAudioMaxSamples(is525, rate) || samples > capacity) return false;
    TDVAudioFormat format;
    DecodeAudioFormat(frame, n, format);
    out.twelveBit = twelveBit;
    out.samples = samples;
    out.channels = int(format.channels);
    return true;
}

// Error codes among the samples of the frame's declared channels. In 16-bit mode each half of the
// sequences holds one channel (left, then right); in 12-bit mode each half holds one stereo pair,
// three bytes for a left and a right sample.
uint32_t countAudioErrors(const uint8_t* frame, int n, const SoundLayout& sound)
{
    const int half = n / 2;
    const uint32_t perRow = uint32_t(AUDIO_BLOCKS * half);
    const uint32_t slotsPerBlock = sound.twelveBit ? 24 : 36;
    const RowStarts& starts = rowStarts(half);
    uint32_t errors = 0;
    for (int s = 0; s < n; ++s) {
        const int h = s / half; // which half: the channel (16-bit) or the pair (12-bit)
        // Channels of this half that the pack declares: left and right.
        const bool left = sound.twelveBit ? sound.channels > 2 * h : sound.channels > h;
        const bool right = sound.twelveBit && sound.channels > 2 * h + 1;
        if (!left && !right) continue;
        const uint8_t* sequence = frame + size_t(s) * DV_SEQUENCE_SIZE;
        for (int b = 0; b < AUDIO_BLOCKS; ++b) {
            const uint32_t m = uint32_t(starts.first[s % half][b]);
            if (m >= sound.samples) continue;
            const uint32_t slots = std::min(slotsPerBlock, (sound.samples - m + perRow - 1) / perRow);
            const uint8_t* data = sequence + DVAudioBlockOffset(b) + AUDIO_DATA_START;
            for (uint32_t k = 0; k < slots; ++k) {
                if (!sound.twelveBit) {
                    errors += data[2 * k] == 0x80 && data[2 * k + 1] == 0x00;
                } else {
                    const uint8_t* at = data + 3 * k;
                    if (left) errors += at[0] == 0x80 && (at[2] >> 4) == 0;
                    if (right) errors += at[1] == 0x80 && (at[2] & 0x0F) == 0;
                }
            }
        }
    }
    return errors;
}

} // namespace

bool AnalyseDVFrameDamage(const uint8_t* frame, size_t size, TDVFrameDamage& out)
{
    const int n = frame ? DVSequenceCount(size) : 0;
    if (n == 0) return false;
    TDVFrameDamage d;
    d.sequences = n;
    for (int s = 0; s < n; ++s) {
        const uint8_t* sequence = frame + size_t(s) * DV_SEQUENCE_SIZE;
        uint16_t* histogram = d.sequenceSta[s];
        for (int b = FIRST_DATA_BLOCK; b < BLOCKS_PER_SEQUENCE; ++b) {
            if (isAudioBlock(b)) continue;
            ++histogram[sequence[b * DV_BLOCK_SIZE + 3] >> 4];
        }
        for (int v = 0; v < DV_STA_VALUES; ++v) d.sta[v] += histogram[v];
    }
    for (int v = 1; v < DV_STA_VALUES; ++v) d.damagedBlocks += d.sta[v];
    d.unconcealedBlocks = d.sta[0x7] + d.sta[0xF];
    d.fullyConcealed = d.sta[0] == 0;
    SoundLayout sound;
    if (readSoundLayout(frame, n, sound)) {
        d.audioChecked = true;
        d.audioErrors = countAudioErrors(frame, n, sound);
    }
    out = d;
    return true;
}

bool DecodeTimecodeDropFrame(const uint8_t* frame, int n, bool& dropFrame)
{
    uint8_t pack[5];
    if (!FindPack(frame, DV_PACK_TIMECODE, n, pack)) return false;
    dropFrame = (pack[1] & 0x40) != 0;
    return true;
}

} // namespace kalvio
