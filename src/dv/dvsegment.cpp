#include "dv/dvsegment.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "dv/dvcodes.h"

namespace kalvio {

namespace {

constexpr int BLOCKS_PER_MB = 6; // Y0 Y1 Y2 Y3 Cr Cb
constexpr int BLOCK_BYTES[BLOCKS_PER_MB] = {14, 14, 14, 14, 10, 10};
constexpr int BLOCK_HEADER_BITS = 12; // DC (9), DCT mode (1), class (2)
constexpr int AREA_START[5] = {1, 6, 21, 43, 64};

// Quantisation: the step of each of the four coefficient areas is 2^shift, the row being the
// macroblock's quantisation number plus the block class's offset.
constexpr uint8_t QUANT_SHIFTS[22][4] = {
    {3, 3, 4, 4}, {3, 3, 4, 4}, {2, 3, 3, 4}, {2, 3, 3, 4}, {2, 2, 3, 3}, {2, 2, 3, 3}, {1, 2, 2, 3}, {1, 2, 2, 3},
    {1, 1, 2, 2}, {1, 1, 2, 2}, {0, 1, 1, 2}, {0, 1, 1, 2}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 0},
    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
};
constexpr int CLASS_OFFSET[4] = {6, 3, 0, 1};

// The variable-length codes of (run, amplitude) pairs, shortest first; the codes are canonical:
// each is the previous one plus one, shifted left when the length grows. Amplitude 0 stands for
// a run of (run + 1) zero coefficients; {-1, -1} is the end of block.
struct TVlcEntry {
    int8_t run;
    int16_t amp;
    uint8_t length; // without the sign bit of a non-zero amplitude
};
constexpr TVlcEntry VLC_TABLE[] = {
    {0, 1, 2},  {0, 2, 3},  {-1, -1, 4}, {1, 1, 4},   {0, 3, 4},   {0, 4, 4},   {2, 1, 5},   {1, 2, 5},   {0, 5, 5},
    {0, 6, 5},  {3, 1, 6},  {4, 1, 6},   {0, 7, 6},   {0, 8, 6},   {5, 1, 7},   {6, 1, 7},   {2, 2, 7},   {1, 3, 7},
    {1, 4, 7},  {0, 9, 7},  {0, 10, 7},  {0, 11, 7},  {7, 1, 8},   {8, 1, 8},   {9, 1, 8},   {10, 1, 8},  {3, 2, 8},
    {4, 2, 8},  {2, 3, 8},  {1, 5, 8},   {1, 6, 8},   {1, 7, 8},   {0, 12, 8},  {0, 13, 8},  {0, 14, 8},  {0, 15, 8},
    {0, 16, 8}, {0, 17, 8}, {11, 1, 9},  {12, 1, 9},  {13, 1, 9},  {14, 1, 9},  {5, 2, 9},   {6, 2, 9},   {3, 3, 9},
    {4, 3, 9},  {2, 4, 9},  {2, 5, 9},   {1, 8, 9},   {0, 18, 9},  {0, 19, 9},  {0, 20, 9},  {0, 21, 9},  {0, 22, 9},
    {5, 3, 10}, {3, 4, 10}, {3, 5, 10},  {2, 6, 10},  {1, 9, 10},  {1, 10, 10}, {1, 11, 10}, {0, 0, 11},  {1, 0, 11},
    {6, 3, 11}, {4, 4, 11}, {3, 6, 11},  {1, 12, 11}, {1, 13, 11}, {1, 14, 11}, {2, 0, 12},  {3, 0, 12},  {4, 0, 12},
    {5, 0, 12}, {7, 2, 12}, {8, 2, 12},  {9, 2, 12},  {10, 2, 12}, {7, 3, 12},  {8, 3, 12},  {4, 5, 12},  {3, 7, 12},
    {2, 7, 12}, {2, 8, 12}, {2, 9, 12},  {2, 10, 12}, {2, 11, 12}, {1, 15, 12}, {1, 16, 12}, {1, 17, 12},
};
// After the table: 13-bit codes for a run of n + 1 zeros (n = 0..63), then 15-bit codes (plus
// sign) for amplitudes 0..255 without a run.

struct TCode {
    uint32_t bits = 0;
    uint8_t length = 0; // 0: none
};

constexpr int MAX_RUN = 63;
constexpr int MAX_AMP = 255;

// Code (with its sign bit, 0 = positive) of `run` zeros then amplitude `amp`, for every pair.
struct TVlcTables {
    TCode pair[MAX_RUN][MAX_AMP + 1]; // [run][amp], amp ≥ 1, sign bit last and clear
    TCode eob;

    TVlcTables()
    {
        TCode zeros[MAX_RUN + 1];     // run of n + 1 zeros
        TCode shortPair[16][24] = {}; // entries of the table with a non-zero amplitude
        uint32_t code = 0;
        int length = 0;
        bool first = true;
        auto next = [&](int len) {
            if (first) {
                first = false;
            } else {
                ++code;
            }
            code <<= (len - length);
            length = len;
            return TCode{code, uint8_t(len)};
        };
        for (const TVlcEntry& e : VLC_TABLE) {
            const TCode c = next(e.length);
            if (e.run < 0)
                eob = c;
            else if (e.amp == 0)
                zeros[e.run] = c;
            else
                shortPair[e.run][e.amp] = c;
        }
        for (int n = 0; n <= MAX_RUN; ++n) {
            const TCode c = next(13);
            if (zeros[n].length == 0) zeros[n] = c;
        }
        TCode escape[MAX_AMP + 1];
        for (int a = 0; a <= MAX_AMP; ++a) escape[a] = next(15);
        for (int run = 0; run < MAX_RUN; ++run)
            for (int amp = 1; amp <= MAX_AMP; ++amp) {
                TCode c;
                if (run < 16 && amp < 24 && shortPair[run][amp].length) {
                    c = shortPair[run][amp];
                } else {
                    c = (amp < 24 && shortPair[0][amp].length) ? shortPair[0][amp] : escape[amp];
                    if (run > 0)
                        c = TCode{(zeros[run - 1].bits << c.length) | c.bits,
                                  uint8_t(zeros[run - 1].length + c.length)};
                }
                pair[run][amp] = TCode{c.bits << 1, uint8_t(c.length + 1)};
            }
    }
};

const TVlcTables& Vlc()
{
    static const TVlcTables tables;
    return tables;
}

constexpr uint8_t ZIGZAG[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// The scan of the 2-4-8 DCT, over its layout: row 2v holds the coefficients of vertical
// frequency v of the sum of the two fields, row 2v + 1 those of their difference.
constexpr uint8_t ZIGZAG_248[64] = {
    0,  8,  1,  9,  16, 24, 2,  10, 17, 25, 32, 40, 48, 56, 33, 41, 18, 26, 3,  11, 4,  12,
    19, 27, 34, 42, 49, 57, 50, 58, 35, 43, 20, 28, 5,  13, 6,  14, 21, 29, 36, 44, 51, 59,
    52, 60, 37, 45, 22, 30, 7,  15, 23, 31, 38, 46, 53, 61, 54, 62, 39, 47, 55, 63,
};

// The orthonormal 8-point DCT basis and the DV weighting of the 8×8 coefficients, by zigzag
// position.
struct TDctTables {
    float basis[8][8];      // [k][n]
    float transposed[8][8]; // [n][k]
    float basis4[4][4];     // the orthonormal 4-point DCT over one field, divided by √2
    float weight[64];       // by zigzag index
    float weight248[64];    // by index of the 2-4-8 scan
    TDctTables()
    {
        const double pi = std::acos(-1.0);
        for (int k = 0; k < 8; ++k)
            for (int n = 0; n < 8; ++n)
                transposed[n][k] = basis[k][n] =
                    float((k == 0 ? std::sqrt(1.0 / 8) : std::sqrt(2.0 / 8)) * std::cos((2 * n + 1) * k * pi / 16));
        auto cs = [&](int k) { return std::cos(k * pi / 16); };
        const double w[8] = {1.0,
                             cs(4) / (4 * cs(7) * cs(2)),
                             cs(4) / (2 * cs(6)),
                             1 / (2 * cs(5)),
                             7.0 / 8,
                             cs(4) / cs(3),
                             cs(4) / cs(2),
                             cs(4) / cs(1)};
        for (int i = 0; i < 64; ++i) {
            const int row = ZIGZAG[i] / 8, col = ZIGZAG[i] % 8;
            weight[i] = float(w[row] * w[col] / 2);
            // Vertical frequency v of a field weighs as frequency 2v of the frame.
            const int v = ZIGZAG_248[i] / 16, h = ZIGZAG_248[i] % 8;
            weight248[i] = float(w[2 * v] * w[h] / 2);
        }
        for (int k = 0; k < 4; ++k)
            for (int n = 0; n < 4; ++n)
                basis4[k][n] =
                    float((k == 0 ? 0.5 : std::sqrt(0.5)) * std::cos((2 * n + 1) * k * pi / 8) / std::sqrt(2.0));
    }
};

const TDctTables& Dct()
{
    static const TDctTables tables;
    return tables;
}

// One 8×8 block ready for quantisation.
struct TBlock {
    int dc = 0;         // 9-bit signed
    int cls = 2;        // class number
    bool field = false; // 2-4-8 DCT
    float ac[64] = {};  // weighted magnitudes, zigzag order, [0] unused
    bool negative[64] = {};
    // The coefficients that are not zero with the finest steps, in zigzag order, and their
    // quantised magnitudes: only they can be coded.
    uint8_t index[64] = {};
    uint8_t level[64] = {};
    int count = 0;
};

// The 2-4-8 DCT pays where the two fields of the block differ more than its lines do within a
// field (something moved between them); in still or smooth blocks the 8×8 DCT is kept.
bool FieldDct(const uint8_t* pixels, int stride)
{
    int frame = 0, field = 0;
    for (int y = 0; y + 1 < 8; ++y)
        for (int x = 0; x < 8; ++x)
            frame += std::abs(pixels[ptrdiff_t(y) * stride + x] - pixels[ptrdiff_t(y + 1) * stride + x]);
    for (int y = 0; y + 2 < 8; ++y)
        for (int x = 0; x < 8; ++x)
            field += std::abs(pixels[ptrdiff_t(y) * stride + x] - pixels[ptrdiff_t(y + 2) * stride + x]);
    return frame - 400 > 0 && frame - 400 > field;
}

void PrepareBlock(const uint8_t* pixels, int stride, TBlock& b)
{
    const TDctTables& t = Dct();
    // Rows then columns, each written so that the innermost loop runs over eight independent sums.
    float rows[8][8] = {};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const float p = pixels[ptrdiff_t(y) * stride + x];
            for (int k = 0; k < 8; ++k) rows[y][k] += t.transposed[x][k] * p;
        }
    float coef[64] = {};
    b.field = FieldDct(pixels, stride);
    if (b.field) {
        // Each column: a 4-point DCT of the sum of the two fields' lines into the even rows and
        // one of their difference into the odd rows.
        for (int z = 0; z < 4; ++z)
            for (int v = 0; v < 4; ++v) {
                const float c = t.basis4[v][z];
                for (int u = 0; u < 8; ++u) {
                    coef[(2 * v) * 8 + u] += c * (rows[2 * z][u] + rows[2 * z + 1][u]);
                    coef[(2 * v + 1) * 8 + u] += c * (rows[2 * z][u] - rows[2 * z + 1][u]);
                }
            }
    } else {
        for (int k = 0; k < 8; ++k)
            for (int y = 0; y < 8; ++y) {
                const float c = t.basis[k][y];
                for (int u = 0; u < 8; ++u) coef[k * 8 + u] += c * rows[y][u];
            }
    }
    b.dc = std::clamp(int(std::lround((coef[0] - 1024.0f) / 4.0f)), -256, 255);
    float largest = 0;
    const uint8_t* scan = b.field ? ZIGZAG_248 : ZIGZAG;
    const float* weight = b.field ? t.weight248 : t.weight;
    for (int i = 1; i < 64; ++i) {
        const float c = coef[scan[i]] * weight[i];
        b.negative[i] = c < 0;
        b.ac[i] = std::fabs(c);
        largest = std::max(largest, b.ac[i]);
    }
    // Class 3 halves every step once more: for blocks whose largest coefficient would not fit
    // the 8-bit amplitude even with the finest steps.
    b.cls = largest + 0.5f > MAX_AMP ? 3 : 2;
    const float least = b.cls == 3 ? 1.0f : 0.5f;
    b.count = 0;
    for (int i = 1; i < 64; ++i)
        if (b.ac[i] >= least) b.index[b.count++] = uint8_t(i);
}

// Quantises the block with the macroblock's quantisation number; coefficients below `floor`
// after quantisation are dropped. Returns the bits of its AC codes and end of block.
int Quantise(TBlock& b, int qno, int floor)
{
    const uint8_t* shifts = QUANT_SHIFTS[qno + CLASS_OFFSET[b.cls]];
    const int extra = b.cls == 3 ? 1 : 0;
    float scale[4];
    for (int area = 0; area < 4; ++area) scale[area] = 1.0f / float(1 << (shifts[area] + extra));
    const TVlcTables& vlc = Vlc();
    int bits = vlc.eob.length, last = 0;
    for (int k = 0; k < b.count; ++k) {
        const int i = b.index[k];
        const int area = i < AREA_START[1] ? 0 : i < AREA_START[2] ? 1 : i < AREA_START[3] ? 2 : 3;
        int q = int(b.ac[i] * scale[area] + 0.5f);
        if (q < floor) q = 0;
        q = std::min(q, MAX_AMP);
        b.level[k] = uint8_t(q);
        if (q == 0) continue;
        bits += vlc.pair[i - last - 1][q].length;
        last = i;
    }
    return bits;
}

// A sequence of bits, most significant first.
struct TBits {
    uint8_t data[320] = {};
    int count = 0;
    void put(uint32_t bits, int length)
    {
        // Codes are at most 29 bits: written a byte at a time from the current one.
        while (length > 0) {
            const int room = 8 - (count & 7);
            const int n = std::min(room, length);
            const uint32_t part = (bits >> (length - n)) & ((1u << n) - 1);
            data[count >> 3] |= uint8_t(part << (room - n));
            count += n;
            length -= n;
        }
    }
    // Up to 24 bits from bit `k` (the bits past `count` read as zeros).
    uint32_t get(int k, int n) const
    {
        const int byte = k >> 3;
        const uint32_t word = (uint32_t(data[byte]) << 24) | (uint32_t(data[byte + 1]) << 16)
                              | (uint32_t(data[byte + 2]) << 8) | uint32_t(data[byte + 3]);
        return (word << (k & 7)) >> (32 - n);
    }
};

void CodeAc(const TBlock& b, TBits& out)
{
    const TVlcTables& vlc = Vlc();
    int last = 0;
    for (int k = 0; k < b.count; ++k) {
        const int q = b.level[k];
        if (q == 0) continue;
        const int i = b.index[k];
        const TCode& c = vlc.pair[i - last - 1][q];
        out.put(c.bits | (b.negative[i] ? 1u : 0u), c.length);
        last = i;
    }
    out.put(vlc.eob.bits, vlc.eob.length);
}

// A stretch of free bits in the segment, [begin, end) in bits from the segment's first byte.
struct TSpan {
    int begin = 0, end = 0;
};

void CopyBits(const TBits& from, int& position, uint8_t* dif, TSpan& to)
{
    while (position < from.count && to.begin < to.end) {
        const int n = std::min({from.count - position, to.end - to.begin, 8 - (to.begin & 7)});
        const uint32_t bits = from.get(position, n);
        dif[to.begin >> 3] |= uint8_t(bits << (8 - (to.begin & 7) - n));
        position += n;
        to.begin += n;
    }
}

// Writes the blocks' codes with the three-pass distribution of the format: each block in its
// own space; what does not fit, in the space its macroblock's other blocks left free, in block
// order; what still does not fit, in what the whole segment left free, in macroblock order.
void Distribute(const TBits (&codes)[DV_MACROBLOCKS_PER_SEGMENT][BLOCKS_PER_MB], uint8_t* dif)
{
    int written[DV_MACROBLOCKS_PER_SEGMENT][BLOCKS_PER_MB] = {};
    TSpan free[DV_MACROBLOCKS_PER_SEGMENT][BLOCKS_PER_MB];
    for (int m = 0; m < DV_MACROBLOCKS_PER_SEGMENT; ++m) {
        int byte = m * DV_BLOCK_SIZE + 4;
        for (int j = 0; j < BLOCKS_PER_MB; ++j) {
            TSpan& space = free[m][j];
            space.begin = byte * 8 + BLOCK_HEADER_BITS;
            space.end = (byte + BLOCK_BYTES[j]) * 8;
            CopyBits(codes[m][j], written[m][j], dif, space);
            byte += BLOCK_BYTES[j];
        }
    }
    auto finished = [&](int m, int j) { return written[m][j] == codes[m][j].count; };
    std::array<TSpan, DV_MACROBLOCKS_PER_SEGMENT * BLOCKS_PER_MB> segmentPool;
    size_t pooled = 0;
    for (int m = 0; m < DV_MACROBLOCKS_PER_SEGMENT; ++m) {
        int k = 0; // next free space of the macroblock
        bool all = true;
        for (int j = 0; j < BLOCKS_PER_MB && all; ++j) {
            while (!finished(m, j) && k < BLOCKS_PER_MB) {
                CopyBits(codes[m][j], written[m][j], dif, free[m][k]);
                if (free[m][k].begin == free[m][k].end) ++k;
            }
            all = finished(m, j);
        }
        if (!all) continue; // its space is used up
        for (int j = 0; j < BLOCKS_PER_MB; ++j)
            if (free[m][j].begin < free[m][j].end) segmentPool[pooled++] = free[m][j];
    }
    size_t k = 0;
    for (int m = 0; m < DV_MACROBLOCKS_PER_SEGMENT; ++m)
        for (int j = 0; j < BLOCKS_PER_MB; ++j)
            while (!finished(m, j) && k < pooled) {
                CopyBits(codes[m][j], written[m][j], dif, segmentPool[k]);
                if (segmentPool[k].begin == segmentPool[k].end) ++k;
            }
}

constexpr int SEGMENT_AC_BITS =
    DV_MACROBLOCKS_PER_SEGMENT * (4 * (14 * 8 - BLOCK_HEADER_BITS) + 2 * (10 * 8 - BLOCK_HEADER_BITS));

} // namespace

int DVSequences(TDVVideoSystem system) { return system == TDVVideoSystem::Pal420 ? 12 : 10; }

int DVPictureHeight(TDVVideoSystem system) { return system == TDVVideoSystem::Pal420 ? 576 : 480; }

TDVMacroblock DVMacroblock(TDVVideoSystem system, int sequence, int segment, int m)
{
    // The five macroblocks of a segment come from five superblocks spread over the picture: the
    // columns and the superblock rows, counted from the sequence's own row, are these.
    static constexpr int ROW_OFFSET[DV_MACROBLOCKS_PER_SEGMENT] = {2, 6, 8, 0, 4};
    const int superRow = (sequence + ROW_OFFSET[m]) % DVSequences(system);
    if (system == TDVVideoSystem::Pal420) {
        // A superblock is 9 × 3 macroblocks of 16 × 16, taken column by column, down then up.
        static constexpr int COLUMN[DV_MACROBLOCKS_PER_SEGMENT] = {2, 1, 3, 0, 4};
        const int column = segment / 3, inColumn = segment % 3;
        const int row = (column & 1) ? 2 - inColumn : inColumn;
        return {(COLUMN[m] * 9 + column) * 16, (superRow * 3 + row) * 16, 16, 16};
    }
    // 4:1:1: columns of six 32 × 8 macroblocks a superblock row, taken column by column, down then
    // up; neighbouring superblocks share a column, one taking its upper half and the other its
    // lower half. The last 16 pixels of each line hold 16 × 16 macroblocks.
    static constexpr int FIRST_COLUMN[DV_MACROBLOCKS_PER_SEGMENT] = {9, 4, 13, 0, 18};
    const int k = segment + ((m == 1 || m == 2) ? 3 : 0);
    const int column = FIRST_COLUMN[m] + k / 6;
    const int inColumn = (k % 12) < 6 ? k % 12 : 11 - k % 12;
    if (column * 32 >= 704) return {704, superRow * 48 + inColumn * 16, 16, 16};
    return {column * 32, superRow * 48 + inColumn * 8, 32, 8};
}

size_t DVSegmentOffset(int sequence, int segment)
{
    // Every audio block of a sequence is followed by fifteen video blocks: three segments.
    const int block = 1 + (segment % 3) * DV_MACROBLOCKS_PER_SEGMENT;
    return size_t(sequence) * DV_SEQUENCE_SIZE + size_t(DVAudioBlockOffset(segment / 3))
           + size_t(block) * DV_BLOCK_SIZE;
}

bool DVPatchableFrame(const uint8_t* frame, size_t size, TDVVideoSystem& system)
{
    // The track application ID tells the tape format: 0 consumer DV, 1 the professional 25 Mbit/s
    // format, whose 625/50 video is 4:1:1 with another shuffle; at 525/60 both are the same 4:1:1.
    bool is525 = true;
    if (!frame || size < size_t(DV_BLOCK_SIZE) || !DecodeSystem(frame, is525)) return false;
    const int apt = frame[4] & 0x07;
    if (apt != 0 && !(is525 && apt == 1)) return false;
    system = is525 ? TDVVideoSystem::Ntsc411 : TDVVideoSystem::Pal420;
    return size == size_t(is525 ? DV_FRAME_SIZE_525 : DV_FRAME_SIZE_625);
}

void EncodeDVSegment(TDVVideoSystem system, const TDVPicture& picture, int sequence, int segment, uint8_t* dif)
{
    TBlock blocks[DV_MACROBLOCKS_PER_SEGMENT][BLOCKS_PER_MB];
    for (int m = 0; m < DV_MACROBLOCKS_PER_SEGMENT; ++m) {
        const TDVMacroblock mb = DVMacroblock(system, sequence, segment, m);
        const uint8_t* luma = picture.y + ptrdiff_t(mb.y) * picture.yStride + mb.x;
        for (int j = 0; j < 4; ++j) {
            // Four 8×8 blocks side by side (32 × 8) or two by two (16 × 16).
            const int bx = mb.width == 32 ? j * 8 : (j & 1) * 8, by = mb.width == 32 ? 0 : (j >> 1) * 8;
            PrepareBlock(luma + ptrdiff_t(by) * picture.yStride + bx, picture.yStride, blocks[m][j]);
        }
        const uint8_t* planes[2] = {picture.v, picture.u};
        for (int c = 0; c < 2; ++c) {
            if (system == TDVVideoSystem::Pal420) {
                PrepareBlock(planes[c] + ptrdiff_t(mb.y / 2) * picture.cStride + mb.x / 2, picture.cStride,
                             blocks[m][4 + c]);
            } else if (mb.width == 32) {
                PrepareBlock(planes[c] + ptrdiff_t(mb.y) * picture.cStride + mb.x / 4, picture.cStride,
                             blocks[m][4 + c]);
            } else {
                // The 4 × 16 chroma of a 16 × 16 macroblock: the upper eight lines on the left of
                // the block, the lower eight on the right.
                uint8_t square[64];
                const uint8_t* from = planes[c] + ptrdiff_t(mb.y) * picture.cStride + mb.x / 4;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 4; ++x) {
                        square[y * 8 + x] = from[ptrdiff_t(y) * picture.cStride + x];
                        square[y * 8 + 4 + x] = from[ptrdiff_t(y + 8) * picture.cStride + x];
                    }
                PrepareBlock(square, 8, blocks[m][4 + c]);
            }
        }
    }
    // The finest quantisation that fits: the macroblock that takes the most bits is coarsened
    // first; past the coarsest, the smallest coefficients go.
    int qno[DV_MACROBLOCKS_PER_SEGMENT], bits[DV_MACROBLOCKS_PER_SEGMENT];
    int floor = 1;
    auto quantiseMb = [&](int m) {
        bits[m] = 0;
        for (TBlock& b : blocks[m]) bits[m] += Quantise(b, qno[m], floor);
    };
    for (int m = 0; m < DV_MACROBLOCKS_PER_SEGMENT; ++m) {
        qno[m] = 15;
        quantiseMb(m);
    }
    auto total = [&] {
        int t = 0;
        for (int b : bits) t += b;
        return t;
    };
    while (total() > SEGMENT_AC_BITS) {
        int pick = -1;
        for (int m = 0; m < DV_MACROBLOCKS_PER_SEGMENT; ++m)
            if (qno[m] > 0 && (pick < 0 || bits[m] > bits[pick])) pick = m;
        if (pick >= 0) {
            --qno[pick];
            quantiseMb(pick);
            continue;
        }
        floor *= 2;
        for (int m = 0; m < DV_MACROBLOCKS_PER_SEGMENT; ++m) quantiseMb(m);
    }

    TBits codes[DV_MACROBLOCKS_PER_SEGMENT][BLOCKS_PER_MB];
    for (int m = 0; m < DV_MACROBLOCKS_PER_SEGMENT; ++m) {
        uint8_t* block = dif + m * DV_BLOCK_SIZE;
        std::memset(block + 3, 0, DV_BLOCK_SIZE - 3);
        block[3] = uint8_t(qno[m]); // status 0: no error
        int byte = 4;
        for (int j = 0; j < BLOCKS_PER_MB; ++j) {
            const TBlock& b = blocks[m][j];
            const unsigned dc = unsigned(b.dc) & 0x1FF;
            block[byte] = uint8_t(dc >> 1);
            block[byte + 1] = uint8_t(((dc & 1) << 7) | (b.field ? 0x40 : 0) | (b.cls << 4));
            CodeAc(b, codes[m][j]);
            byte += BLOCK_BYTES[j];
        }
    }
    Distribute(codes, dif);
}

bool DVSegmentMeetsArea(TDVVideoSystem system, int sequence, int segment, int left, int top, int width, int height)
{
    if (width <= 0 || height <= 0) return false;
    const int right = left + width, bottom = top + height;
    for (int m = 0; m < DV_MACROBLOCKS_PER_SEGMENT; ++m) {
        const TDVMacroblock mb = DVMacroblock(system, sequence, segment, m);
        if (mb.x < right && mb.x + mb.width > left && mb.y < bottom && mb.y + mb.height > top) return true;
    }
    return false;
}

TDVSegmentSet DVSegmentsMeetingArea(TDVVideoSystem system, int left, int top, int width, int height)
{
    TDVSegmentSet set;
    for (int s = 0; s < DVSequences(system); ++s)
        for (int seg = 0; seg < DV_SEGMENTS_PER_SEQUENCE; ++seg)
            if (DVSegmentMeetsArea(system, s, seg, left, top, width, height))
                set.set(size_t(s) * DV_SEGMENTS_PER_SEQUENCE + size_t(seg));
    return set;
}

int ReencodeDVArea(TDVVideoSystem system, uint8_t* frame, const TDVPicture& picture, int left, int top, int width,
                   int height)
{
    return ReencodeDVSegments(system, frame, picture, DVSegmentsMeetingArea(system, left, top, width, height));
}

int ReencodeDVSegments(TDVVideoSystem system, uint8_t* frame, const TDVPicture& picture, const TDVSegmentSet& segments)
{
    int count = 0;
    for (int s = 0; s < DVSequences(system); ++s)
        for (int seg = 0; seg < DV_SEGMENTS_PER_SEQUENCE; ++seg) {
            if (!segments.test(size_t(s) * DV_SEGMENTS_PER_SEQUENCE + size_t(seg))) continue;
            EncodeDVSegment(system, picture, s, seg, frame + DVSegmentOffset(s, seg));
            ++count;
        }
    return count;
}

} // namespace kalvio
