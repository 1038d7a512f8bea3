// The place of every DV frame of a file, read once so that any frame is found at once (the
// reader's own seek walks its indexes from the start). Sixteen bytes a frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include <QString>

#include "avi/dvframereader.h"

namespace kalvio {

class TDVFrameIndex {
public:
    // Opens the file and reads the place of every frame in order. False when the file cannot be
    // read as DV frames (lastError says why), or when `cancel` became true meanwhile.
    bool Build(const QString& path, const std::atomic<bool>& cancel);
    const QString& LastError() const { return error_; }

    int64_t Count() const { return int64_t(frames_.size()); }
    // Where the frames were found (indexes, a walk of the lists, a raw file), and the file's size.
    TDVFrameReader::Source Source() const { return reader_.source(); }
    uint64_t FileSize() const { return reader_.fileSize(); }
    // Whether every frame is `size` bytes long and lies within the file.
    bool AllFramesOfSize(uint32_t size) const;
    // The size of frame `number`, 0 past the last one.
    uint32_t Size(int64_t number) const;
    // Reads frame `number` whole into `buffer` (at least Size(number) bytes).
    bool Read(int64_t number, uint8_t* buffer) const;

private:
    TDVFrameReader reader_;
    std::vector<DVFrameLocation> frames_;
    QString error_;
};

} // namespace kalvio
