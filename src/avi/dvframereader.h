// The DV frames of a file, by number: an AVI file of type 1 or 2 (through its OpenDML indexes,
// its legacy idx1, or a walk of its movi lists when neither is usable) or a raw .dv file.
// Memory stays bounded whatever the file's length: indexes are read a batch at a time.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "dv/dvframemeta.h"

namespace kalvio {

struct DVFrameLocation {
    uint64_t offset = 0; // file offset of the frame's first byte
    uint32_t size = 0;
};

class TDVFrameReader {
public:
    enum class Source { None, RawDV, OpenDML, LegacyIndex, MoviWalk };

    TDVFrameReader() = default;
    ~TDVFrameReader();
    TDVFrameReader(const TDVFrameReader&) = delete;
    TDVFrameReader& operator=(const TDVFrameReader&) = delete;

    bool open(const QString& path);
    void close();
    Source source() const { return source_; }
    const QString& lastError() const { return error_; }

    // Positions the reader so that next() answers frame `number`; false past the last frame.
    bool seek(uint32_t number);
    // The location of the next frame, in order; false after the last one.
    bool next(DVFrameLocation& location);
    // Reads `bytes` bytes of a frame from its start (at most its size).
    bool read(const DVFrameLocation& location, uint8_t* buffer, size_t bytes) const;
    // Convenience: frame `number`, whole.
    bool readFrame(uint32_t number, std::vector<uint8_t>& frame);

    uint64_t fileSize() const { return fileSize_; }
    // The number of frames the indexes give (OpenDML durations, raw file length); without
    // them an estimate from the movi lists' size and the first frame's, 0 when unknown. Leaves
    // the reader at the first frame.
    uint64_t frameCountEstimate();
    // The frames the file holds, every one of them found (a capture cut short holds fewer than
    // its headers announce). Leaves the reader at the first frame.
    uint64_t countFrames();

private:
    struct Form {
        uint64_t moviData;
        uint64_t moviEnd;
    }; // movi list body, after its type
    struct SuperEntry {
        uint64_t offset;
        uint32_t size;
        uint32_t duration;
    };

    bool readAt(uint64_t offset, void* buffer, size_t bytes) const;
    bool parseAvi();
    bool parseHeaderList(uint64_t begin, uint64_t end);
    bool chooseSource();
    bool openStandardIndex(size_t superIndex);
    bool refill();
    bool refillOpenDML();
    bool refillLegacy();
    bool refillWalk();
    void restart();
    bool isVideoChunk(uint32_t id) const;

    int fd_ = -1;
    QString error_;
    uint64_t fileSize_ = 0;
    Source source_ = Source::None;

    // Raw DV
    uint32_t rawFrameSize_ = 0;

    // AVI structure
    int videoStream_ = -1;
    uint64_t indxData_ = 0; // data of the video stream's indx chunk
    uint32_t indxSize_ = 0;
    uint64_t idx1Data_ = 0;
    uint32_t idx1Size_ = 0;
    bool hasIdx1_ = false;
    bool idx1Absolute_ = false;
    std::vector<Form> forms_;
    std::vector<SuperEntry> super_;

    // Iteration state
    std::vector<DVFrameLocation> batch_;
    size_t batchPos_ = 0;
    uint32_t nextNumber_ = 0; // number of the frame next() answers
    // OpenDML
    size_t superPos_ = 0;
    uint64_t ixEntries_ = 0, ixBase_ = 0;
    uint32_t ixDone_ = 0, ixCount_ = 0;
    // idx1
    uint32_t idx1Done_ = 0;
    // movi walk
    size_t formPos_ = 0;
    uint64_t walkPos_ = 0;
    std::vector<uint64_t> walkEnds_; // ends of the lists being walked
};

// The head of a DIF sequence that holds its header, subcode and VAUX blocks and its first four
// audio blocks: in sequence 0 the fourth holds the AAUX source pack.
constexpr size_t DV_PACK_HEAD_SIZE = (6 + 16 * 3 + 1) * DV_BLOCK_SIZE;

// What a frame's packs need, read into a buffer of at least DV_FRAME_SIZE_625 bytes: its first
// DIF sequence alone when every pack is there and the header block's system matches the frame's
// size (`meta` then equals what the whole frame gives), else the whole frame, decoded. The first
// sequence is read from its head when every pack is found there (the rest of the sequence is
// then zeros), else whole.
enum class TPackRead { NotDV, Failed, FirstSequence, WholeFrame };
TPackRead ReadFramePacks(const TDVFrameReader& reader, const DVFrameLocation& location, uint8_t* buffer,
                         DVFrameMeta& meta);

} // namespace kalvio
