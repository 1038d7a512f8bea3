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
    int dvType = 1;   // 1 or 2
    bool pal = true;  // 625/50 (25 frames/s) or 525/60 (29.97 frames/s)
    std::vector<AviAudioFormat> audio;                       // type 2 only: one or two streams
    std::vector<std::pair<std::string, std::string>> info;   // INFO chunks: id, text
    uint64_t riffLimit = uint64_t(1) << 30;                  // bytes of one RIFF form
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

    bool isOpen() const { return m_file != nullptr; }
    uint32_t framesWritten() const { return m_frames; }
    const QString& lastError() const { return m_error; }

private:
    struct IndexEntry { uint64_t pos; uint32_t size; };
    struct Stream {
        uint32_t chunkId = 0;       // '00__', '00dc', '01wb' …
        int64_t strhPos = 0;        // file offset of the strh data
        int64_t strfPos = 0;
        int64_t indxPos = 0;        // file offset of the indx data
        uint32_t length = 0;        // frames, or audio samples
        uint32_t maxChunk = 0;
        uint32_t blockAlign = 1;
        std::vector<IndexEntry> riffEntries; // chunks of the current RIFF form
        struct Super { uint64_t offset; uint32_t size; uint32_t duration; };
        std::vector<Super> superEntries;
        uint32_t riffDuration = 0;  // ticks in the current RIFF form
    };
    struct Idx1Entry { uint32_t chunkId, flags, offset, size; };

    bool fail(const QString& message);
    bool writeBytes(const void* data, size_t size);
    bool writeChunk(int stream, const uint8_t* data, size_t size);
    bool startRiff();
    bool closeRiff();
    bool writeStandardIndexes();
    bool patchHeaders();
    int64_t tell();
    bool putAt(int64_t pos, const void* data, size_t size);

    std::FILE* m_file = nullptr;
    QString m_error;
    AviWriterOptions m_opt;
    std::vector<Stream> m_streams;
    std::vector<Idx1Entry> m_idx1;
    uint32_t m_frames = 0;
    uint32_t m_firstRiffFrames = 0;
    uint32_t m_frameSize = 0;
    bool m_firstRiff = true;
    bool m_dvInfoDone = false;
    bool m_failed = false;
    int64_t m_riffPos = 0;      // offset of the current RIFF header
    int64_t m_moviPos = 0;      // offset of the current movi list header
    int64_t m_firstMoviPos = 0;
    int64_t m_avihPos = 0, m_dmlhPos = 0; // offsets inside m_headerBytes
    std::vector<uint8_t> m_headerBytes;   // the file's bytes up to the first movi list
    uint8_t m_dvInfo[32] = {};
};

// The 32-byte DV information block of a DV AVI stream format, from the packs of one frame.
void MakeDVInfo(const uint8_t* frame, size_t size, uint8_t out[32]);

} // namespace kalvio
