// WAV writer: turns a stream of uncompressed audio into a RIFF WAVE file. The audio goes after
// a reserved header area as it arrives; the header, whose sizes are known only at the end, is
// written at the start of the file when the stream ends or stops, so that a run cut short still
// leaves a valid file of what was written. A file cannot grow past 4 GiB: the block that would
// cross it is refused and the file ends there.
//
// Plain C++; the media element kalviowavdest feeds it. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QFile>
#include <QString>

namespace kalvio {

class Tdv_WaveDest {
public:
    static constexpr const char* FilterName = "WavDest filter";
    static constexpr const char* ClassId = "{A89E593E-ACFD-46A7-A532-91B69CA374BB}";
    // The largest file the 32-bit sizes of the header can describe.
    static constexpr uint64_t MaxFileSize = 0xFFFFFFFFull;

    enum class TWrite { Ok, TooLarge, Failed };

    Tdv_WaveDest() = default;
    ~Tdv_WaveDest();
    Tdv_WaveDest(const Tdv_WaveDest&) = delete;
    Tdv_WaveDest& operator=(const Tdv_WaveDest&) = delete;

    // The 18-byte WAVEFORMATEX of integer PCM: tag 1, cbSize 0.
    static std::vector<uint8_t> PcmFormat(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample);
    // The header for a format block f and a data size: RIFF, WAVE, "fmt " f, "data" size
    // (f + 28 bytes).
    static std::vector<uint8_t> BuildHeader(const std::vector<uint8_t>& format, uint32_t dataSize);

    // Creates (or empties) the file. False with LastError set when it cannot be created.
    bool Open(const QString& path);
    // Sets the format and writes the header area; the stream starts with no data. False when
    // the file is not open or cannot be written.
    bool Start(const std::vector<uint8_t>& format);
    bool Started() const { return started_; }
    // Appends audio bytes. TooLarge (nothing written) when the file would pass the size limit;
    // Failed on a write error, the bytes then not counted.
    TWrite Write(const uint8_t* data, size_t size);
    // Writes the header with the sizes so far (the file stays open). False on a write error.
    bool Finish();
    // Finish, then close; true when there was nothing to finish or it succeeded.
    bool Close();

    uint32_t HeaderSize() const { return headerSize_; }
    uint32_t DataSize() const { return dataSize_; }
    const std::vector<uint8_t>& Format() const { return format_; }
    QString LastError() const { return error_; }

    // In place of the 4 GiB limit (tests): the largest file size allowed.
    void SetSizeLimit(uint64_t maxFileBytes) { limit_ = maxFileBytes < MaxFileSize ? maxFileBytes : MaxFileSize; }

private:
    bool fail(const QString& message);

    QFile file_;
    std::vector<uint8_t> format_;
    uint32_t headerSize_ = 0;
    uint32_t dataSize_ = 0;
    bool started_ = false;
    uint64_t limit_ = MaxFileSize;
    QString error_;
};

} // namespace kalvio
