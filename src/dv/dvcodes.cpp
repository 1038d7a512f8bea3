/*
 * Finds the metadata packs of a DV frame, decodes their fields and rewrites recording date, time
 * and aspect in place. Decoding normally works on a copy of the first pack that FindPack or
 * FindAudioBlock meets, while stamping visits the packs of each sequence and changes them in the
 * frame itself. The two sides share the masks and the aspect rule, so they must change together.
 * Wherever a sequence count n is passed, the frame must hold n × 12000 bytes.
 */
#include "dv/dvcodes.h"

#include <cstring>

namespace kalvio {

namespace {

constexpr int SEQ = DV_SEQUENCE_SIZE;

// Fallback places of the date and time packs in sequence 0 (VAUX block 5, packs 11 and 12).
constexpr int FALLBACK_DATE_OFFSET = 458;
constexpr int FALLBACK_TIME_OFFSET = 463;

// Byte of the first sequence whose low three bits select the aspect variant.
constexpr int VARIANT_BYTE = 12;

// The mask drops flag bits that share the byte with the tens digit: 0xE3 under mask 0x30 gives 2 ×
// 10 + 3 = 23.
inline int bcd(uint8_t byte, uint8_t tensMask) { return ((byte & tensMask) >> 4) * 10 + (byte & 0x0F); }

// Calls f(pointer to pack) for every subcode then VAUX pack of one sequence, in search order,
// until f answers true.
template <typename F> bool forEachSubcodePack(uint8_t* seq, F&& f)
{
    for (int b = 1; b <= 2; ++b)
        for (int k = 0; k < 6; ++k)
            if (f(seq + DVSubcodePackOffset(b, k))) return true;
    return false;
}

template <typename F> bool forEachVauxPack(uint8_t* seq, F&& f)
{
    for (int b = 3; b <= 5; ++b)
        for (int k = 0; k < 15; ++k)
            if (f(seq + DVVauxPackOffset(b, k))) return true;
    return false;
}

// Stores a two-digit value into the masked bits of a byte; a tens digit that does not fit its
// bits is not stored, the units digit always is.
void putBcd(uint8_t& byte, int value, uint8_t tensMask)
{
    const int tens = (value / 10) % 10;
    const int units = value % 10;
    // Works because each mask used starts at bit 4: 0x30 allows tens up to 3, 0x10 up to 1. Bits
    // outside mask and units survive, so storing 23 into 0xC7 under 0x30 gives 0xE3.
    const int maxTens = tensMask >> 4;
    if (tens <= maxTens) byte = uint8_t((byte & ~tensMask) | ((tens << 4) & tensMask));
    byte = uint8_t((byte & 0xF0) | units);
}

// Writes neither the identifier nor byte 1; the caller sets the identifier when it fills an empty
// pack. A negative year leaves the stored year as it was.
void writeDate(uint8_t* pack, const TDVRecDateTime& dt)
{
    putBcd(pack[2], dt.day, 0x30);
    putBcd(pack[3], dt.month, 0x10);
    if (dt.year >= 0) pack[4] = uint8_t((((dt.year / 10) % 10) << 4) | (dt.year % 10));
}

void writeTime(uint8_t* pack, const TDVRecDateTime& dt)
{
    putBcd(pack[2], dt.second, 0x70);
    putBcd(pack[3], dt.minute, 0x70);
    putBcd(pack[4], dt.hour, 0x30);
}

bool variantFlag(const uint8_t* seq) { return (seq[VARIANT_BYTE] & 0x07) != 0; }

} // namespace

int DVSequenceCount(size_t frameBytes)
{
    if (frameBytes == size_t(DV_FRAME_SIZE_525)) return 10;
    if (frameBytes == size_t(DV_FRAME_SIZE_625)) return 12;
    return 0;
}

bool FindPack(const uint8_t* frame, uint8_t id, int n, uint8_t pack[5])
{
    auto* f = const_cast<uint8_t*>(frame); // the visitors only read here
    for (int s = 0; s < n; ++s) {
        uint8_t* seq = f + s * SEQ;
        auto match = [&](uint8_t* p) {
            if (p[0] != id) return false;
            std::memcpy(pack, p, 5);
            return true;
        };
        // One sequence is searched to its end before the next begins.
        // DecodeFrameMetaFromFirstSequence relies on this order: a pack found in sequence 0 is the
        // one a whole-frame search returns.
        if (forEachSubcodePack(seq, match) || forEachVauxPack(seq, match)) return true;
    }
    return false;
}

bool FindAudioBlock(const uint8_t* frame, uint8_t id, int n, uint8_t block[80])
{
    for (int s = 0; s < n; ++s)
        for (int k = 0; k < 9; ++k) {
            const uint8_t* b = frame + s * SEQ + DVAudioBlockOffset(k);
            // The pack follows the 3-byte block identifier, so callers find its five bytes at 3 to
            // 7 of the copied block.
            if (b[3] == id) {
                std::memcpy(block, b, DV_BLOCK_SIZE);
                return true;
            }
        }
    return false;
}

bool DecodeTimecode(const uint8_t* frame, int n, TDVTimecode& tc)
{
    uint8_t p[5];
    if (!FindPack(frame, DV_PACK_TIMECODE, n, p)) return false;
    tc.frames = uint8_t(bcd(p[1], 0x30));
    tc.seconds = uint8_t(bcd(p[2], 0x70));
    tc.minutes = uint8_t(bcd(p[3], 0x70));
    tc.hours = uint8_t(bcd(p[4], 0x30));
    return true;
}

int32_t DVFullYear(int twoDigits) { return twoDigits >= 95 ? 1900 + twoDigits : 2000 + twoDigits; }

bool DecodeRecDateTime(const uint8_t* frame, int n, TDVRecDateTime& dt)
{
    uint8_t time[5], date[5];
    const bool haveTime = FindPack(frame, DV_PACK_REC_TIME, n, time);
    const bool haveDate = haveTime && FindPack(frame, DV_PACK_REC_DATE, n, date);
    // Unless the search finds both packs, both are taken from the fixed places, even if a time
    // pack was found, so the two halves come from one source.
    if (!haveTime || !haveDate) {
        const uint8_t d = frame[FALLBACK_DATE_OFFSET], t = frame[FALLBACK_TIME_OFFSET];
        // An identifier of 0 is accepted too, so zeroed packs give true with month 0 and day 0;
        // RecDateTimeToDateTime is what tells a real date.
        if (!((d == DV_PACK_REC_DATE || d == 0) && (t == DV_PACK_REC_TIME || t == 0))) return false;
        std::memcpy(date, frame + FALLBACK_DATE_OFFSET, 5);
        std::memcpy(time, frame + FALLBACK_TIME_OFFSET, 5);
    }
    dt.second = uint8_t(bcd(time[2], 0x70));
    dt.minute = uint8_t(bcd(time[3], 0x70));
    dt.hour = uint8_t(bcd(time[4], 0x30));
    dt.day = uint8_t(bcd(date[2], 0x30));
    dt.month = uint8_t(bcd(date[3], 0x10));
    dt.year = DVFullYear(bcd(date[4], 0xF0));
    return true;
}

bool DecodeAudioFormat(const uint8_t* frame, int n, TDVAudioFormat& format)
{
    uint8_t block[DV_BLOCK_SIZE];
    if (!FindAudioBlock(frame, DV_PACK_AAUX_SOURCE, n, block)) return false;
    // Bytes 2 and 4 of the pack. Unknown codes below set their field to 0, yet the answer stays
    // true, since it only says that the pack was found.
    const uint8_t pc2 = block[5], pc4 = block[7];
    switch ((pc4 >> 3) & 0x07) {
    case 0: format.sampleRate = 48000; break;
    case 1: format.sampleRate = 44100; break;
    case 2: format.sampleRate = 32000; break;
    default: format.sampleRate = 0; break;
    }
    switch (pc4 & 0x07) {
    case 0: format.bitsPerSample = 16; break;
    case 1: format.bitsPerSample = 12; break;
    default: format.bitsPerSample = 0; break;
    }
    // A clear 0x20 counts two channels and 0x10 doubles them, so the 0x10 that WriteDVAudio stores
    // for 12-bit sound reads as four.
    if ((pc2 & 0x0F) == 0)
        format.channels = ((pc2 & 0x20) ? 1u : 2u) * ((pc2 & 0x10) ? 2u : 1u);
    else
        format.channels = 0;
    return true;
}

bool DecodeWideScreen(const uint8_t* frame, int n, bool& wide)
{
    uint8_t p[5];
    if (!FindPack(frame, DV_PACK_VAUX_SOURCE_CONTROL, n, p)) return false;
    const int disp = p[2] & 0x07;
    // Value 2 is wide in either variant, 7 only when the variant bits of the first sequence are
    // clear. StampWideScreen chooses between the same two values.
    wide = disp == 2 || (!variantFlag(frame) && disp == 7);
    return true;
}

bool DecodeSystem(const uint8_t* frame, bool& is525)
{
    switch (frame[3]) {
    case 0xBF: is525 = false; return true;
    case 0x3F: is525 = true; return true;
    default: return false;
    }
}

void StampRecDateTime(uint8_t* frame, int n, const TDVRecDateTime& dt)
{
    for (int s = 0; s < n; ++s) {
        uint8_t* seq = frame + s * SEQ;
        // Empty packs are filled with date and time in turn, and a pack already present sets what
        // comes next: after an existing date, the next empty pack gets the time. Twelve empty
        // packs become six of each. The turn starts afresh with the date in each sequence.
        bool dateNext = true;
        forEachSubcodePack(seq, [&](uint8_t* p) {
            switch (p[0]) {
            case DV_PACK_REC_DATE:
                writeDate(p, dt);
                dateNext = false;
                break;
            case DV_PACK_REC_TIME:
                writeTime(p, dt);
                dateNext = true;
                break;
            case DV_PACK_EMPTY:
                if (dateNext) {
                    writeDate(p, dt);
                    p[0] = DV_PACK_REC_DATE;
                } else {
                    writeTime(p, dt);
                    p[0] = DV_PACK_REC_TIME;
                }
                dateNext = !dateNext;
                break;
            default: break;
            }
            return false;
        });
        // Here only existing date and time packs are renewed; empty VAUX packs stay empty.
        forEachVauxPack(seq, [&](uint8_t* p) {
            if (p[0] == DV_PACK_REC_DATE)
                writeDate(p, dt);
            else if (p[0] == DV_PACK_REC_TIME)
                writeTime(p, dt);
            return false;
        });
    }
}

void StampWideScreen(uint8_t* frame, int n, bool wide)
{
    for (int s = 0; s < n; ++s) {
        uint8_t* seq = frame + s * SEQ;
        // Chosen for each sequence by its own variant bits, as 7 would not read as wide where they
        // are set.
        const uint8_t disp = !wide ? 0 : (variantFlag(seq) ? 2 : 7);
        auto stamp = [&](uint8_t* p) {
            if (p[0] == DV_PACK_VAUX_SOURCE_CONTROL) p[2] = uint8_t((p[2] & ~0x07) | disp);
            // False keeps the visit going, so every matching pack of the sequence is stamped, not
            // just the first.
            return false;
        };
        forEachSubcodePack(seq, stamp);
        forEachVauxPack(seq, stamp);
    }
}

bool RecDateTimeToDateTime(const TDVRecDateTime& dt, TDateTime& out)
{
    return TryEncodeDateTime(dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second, 0, out);
}

} // namespace kalvio
