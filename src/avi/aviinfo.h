// AVI header reader: walks the RIFF structure of an AVI file once and keeps its headers.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kalvio {

// The data of the "avih" chunk (the AVI main header is 56 bytes; room is kept for 64).
struct TAviMainHeader {
    std::array<uint8_t, 64> bytes{};
    uint32_t size = 0; // bytes held (the chunk's size cut to the room)

    uint32_t microSecPerFrame() const;
    uint32_t maxBytesPerSec() const;
    uint32_t paddingGranularity() const;
    uint32_t flags() const;
    uint32_t totalFrames() const;
    uint32_t initialFrames() const;
    uint32_t streams() const;
    uint32_t suggestedBufferSize() const;
    uint32_t width() const;
    uint32_t height() const;
};

// The first 248 bytes of the OpenDML "dmlh" chunk.
struct TAviExtendedHeader {
    std::array<uint8_t, 248> bytes{};
    uint32_t size = 0; // bytes held

    uint32_t totalFrames() const;
};

// One stream list ("strl") of the file.
class TAvistream {
public:
    // First 56 bytes of "strh": type (0-3), handler (4-7), then the stream header fields.
    std::array<uint8_t, 56> header{};
    uint32_t headerSize = 0; // bytes held
    // Data of "strf", cut to its room.
    std::array<uint8_t, 84> format{};
    uint32_t formatSize = 0;      // bytes held
    uint32_t formatChunkSize = 0; // size the chunk declared
    // First 88 bytes of "indx": the 24-byte index header and its first four entries.
    std::array<uint8_t, 88> indexHeader{};
    // File offset of the first entry of "indx" (its data + 24); 0 when the stream has none.
    int64_t indexEntriesPosition = 0;

    uint32_t type() const;    // four-character code, e.g. riff::fourcc("vids")
    uint32_t handler() const; // four-character code
    uint32_t flags() const;
    uint32_t scale() const;
    uint32_t rate() const;
    uint32_t start() const;
    uint32_t length() const;
    bool hasIndex() const { return indexEntriesPosition != 0; }
    uint8_t indexType() const { return indexHeader[3]; }
};

class TAviParam {
public:
    // Opens the file read-only, walks it and closes it again. Never throws.
    explicit TAviParam(const QString& path);
    virtual ~TAviParam() = default;

    // True once at least one RIFF form of AVI type ("AVI ", "AVIX") was walked without error.
    bool valid() const { return valid_; }
    // True when the file is nothing but AVI forms, each walked to its end: no form cut short,
    // nothing after the last one.
    bool wholeFileWalked() const { return wholeFileWalked_; }
    // True when a form or its movi list announces more bytes than the file holds: a capture that
    // stopped early. Its headers are read all the same; valid() stays false when the first form is
    // the one cut short.
    bool cutShort() const { return cutShort_; }
    bool hasExtendedHeader() const { return hasExtendedHeader_; }
    const TAviMainHeader& mainHeader() const { return mainHeader_; }
    const TAviExtendedHeader& extendedHeader() const { return extendedHeader_; }
    // Position in streams() of the first "auds" stream, -1 for none.
    int audioStreamIndex() const { return audioStreamIndex_; }
    // Position in streams() of the first "vids" or "iavs" stream, -1 for none.
    int videoStreamIndex() const { return videoStreamIndex_; }
    const std::vector<TAvistream>& streams() const { return streams_; }
    // File offset of the data of "idx1", 0 for none.
    int64_t legacyIndexPosition() const { return legacyIndexPosition_; }
    // Index of the video stream: 0 index of indexes, 1 index of chunks, 4 other "indx" type,
    // 2 "idx1" only, 3 no index at all. 0 as well when there is no video stream.
    uint8_t indexKind() const { return indexKind_; }
    // File offset of the first byte after the "movi" list type, 0 when none was met.
    int64_t moviePosition() const { return moviePosition_; }

private:
    class Walker;

    bool valid_ = false;
    bool wholeFileWalked_ = false;
    bool cutShort_ = false;
    bool hasExtendedHeader_ = false;
    TAviMainHeader mainHeader_;
    TAviExtendedHeader extendedHeader_;
    int audioStreamIndex_ = -1;
    int videoStreamIndex_ = -1;
    std::vector<TAvistream> streams_;
    int64_t legacyIndexPosition_ = 0;
    uint8_t indexKind_ = 0;
    int64_t moviePosition_ = 0;

    void workOutIndexKind();
};

class TFriendlyAviParam : public TAviParam {
public:
    using TAviParam::TAviParam;

    // Handler of the video stream as four characters; four blanks when there is no video stream.
    std::string videoCodec() const;
    // The same as its 32-bit code; 0 when there is no video stream.
    uint32_t videoCodecCode() const;
};

} // namespace kalvio
