// Writes DV AVI files: type 1 (one interleaved `iavs` stream) or type 2 (a `vids` stream and one
// or two PCM `auds` streams), with a legacy `idx1`, OpenDML indexes and `RIFF AVIX` forms so that
// files past 1 GiB stay readable, and an `INFO` list of text chunks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <QString>

namespace kalvio {

struct AviAudioFormat {
    uint32_t sampleRate = 48000;
    uint16_t channels = 2;
    uint16_t bitsPerSample = 16;
};

struct AviWriterOptions {
    int dvType = 1;                                        // 1 or 2
    bool pal = true;                                       // 625/50 (25 frames/s) or 525/60 (29.97 frames/s)
    std::vector<AviAudioFormat> audio;                     // type 2 only: one or two streams
    std::vector<std::pair<std::string, std::string>> info; // INFO chunks: id, text
    uint64_t riffLimit = uint64_t(1) << 30;                // bytes of one RIFF form
};

class TAviWriter {
public:
    TAviWriter() = default;
    ~TAviWriter();
    TAviWriter(const TAviWriter&) = delete;
    TAviWriter& operator=(const TAviWriter&) = delete;

    // Creates (or replaces) the file and writes the headers.
    bool open(const QString& path, const AviWriterOptions& options);
    // One DV frame (120000 or 144000 bytes, matching the system chosen at open).
    bool writeVideoFrame(const uint8_t* frame, size_t size);
    // PCM bytes of audio stream `stream` (type 2), usually the samples of the last frame.
    bool writeAudio(int stream, const uint8_t* data, size_t size);
    // Writes the indexes and fixes every size and count; the file is valid afterwards, however
    // early writing stopped. Called by the destructor when forgotten.
    bool finish();

    bool isOpen() const { return file_ != nullptr; }
    uint32_t framesWritten() const { return frames_; }
    const QString& lastError() const { return error_; }

private:
    struct IndexEntry {
        uint64_t pos;
        uint32_t size;
    };
    struct Stream {
        uint32_t chunkId = 0; // '00__', '00dc', '01wb' …
        int64_t strhPos = 0;  // file offset of the strh data
        int64_t strfPos = 0;
        int64_t indxPos = 0; // file offset of the indx data
        uint32_t length = 0; // frames, or audio samples
        uint32_t maxChunk = 0;
        uint32_t blockAlign = 1;
        std::vector<IndexEntry> riffEntries; // chunks of the current RIFF form
        struct Super {
            uint64_t offset;
            uint32_t size;
            uint32_t duration;
        };
        std::vector<Super> superEntries;
        uint32_t riffDuration = 0; // ticks in the current RIFF form
    };
    struct Idx1Entry {
        uint32_t chunkId, flags, offset, size;
    };

    bool fail(const QString& message);
    bool writeBytes(const void* data, size_t size);
    bool writeChunk(int stream, const uint8_t* data, size_t size);
    bool startRiff();
    bool closeRiff();
    bool writeStandardIndexes();
    bool patchHeaders();
    int64_t tell();
    bool putAt(int64_t pos, const void* data, size_t size);

    std::FILE* file_ = nullptr;
    QString error_;
    AviWriterOptions opt_;
    std::vector<Stream> streams_;
    std::vector<Idx1Entry> idx1_;
    uint32_t frames_ = 0;
    uint32_t firstRiffFrames_ = 0;
    uint32_t frameSize_ = 0;
    bool firstRiff_ = true;
    bool dvInfoDone_ = false;
    bool failed_ = false;
    int64_t riffPos_ = 0; // offset of the current RIFF header
    int64_t moviPos_ = 0; // offset of the current movi list header
    int64_t firstMoviPos_ = 0;
    int64_t avihPos_ = 0, dmlhPos_ = 0; // offsets inside headerBytes_
    std::vector<uint8_t> headerBytes_;  // the file's bytes up to the first movi list
    uint8_t dvInfo_[32] = {};
};

// The 32-byte DV information block of a DV AVI stream format, from the packs of one frame.
void MakeDVInfo(const uint8_t* frame, size_t size, uint8_t out[32]);

} // namespace kalvio
