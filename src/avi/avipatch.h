// In-place patching of the video codec code and the frame rate of an AVI file.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace kalvio {

// File offsets of the patched header fields, -1 when not found.
struct TAviFieldPositions {
    int64_t codecPosition = -1;       // handler of the video stream header ("vids" or "iavs")
    int64_t scalePosition = -1;       // scale of that stream header, the rate follows it
    int64_t compressionPosition = -1; // compression of the bitmap header of a "vids" stream
};

// Optional hook called before every chunk the locator walks, so that a caller on the GUI thread
// can keep its user interface responsive on large files.
using TAviProgress = std::function<void()>;

// Walks the file (read-only) and finds the three fields. When several video streams exist, the
// fields of the last one win. A field is only reported when it lies inside its chunk.
TAviFieldPositions LocateAviFields(const QString& path, const TAviProgress& onProgress = {});

// The handler code of the video stream header; 0 when none was found or it cannot be read.
uint32_t ReadAviCodec(const QString& path, const TAviProgress& onProgress = {});

// Writes `code` (a four-character code as stored, see riff::fourcc) into the video stream
// header's handler and, for a "vids" stream, into the bitmap header's compression field.
// False when the file cannot be opened for writing (it is never created) or a write fails;
// AviPatchLastError() then says why.
bool WriteAviCodec(const QString& path, uint32_t code, const TAviProgress& onProgress = {});
// Why the last call of this thread that answered false failed.
QString AviPatchLastError();

// Writes scale = round(1000000 / fps) and rate = 1000000 into the video stream header.
// Throws std::invalid_argument, before touching anything, when fps gives no scale in
// 1..4294967295 (zero, negative, not finite, too small or too large), and std::runtime_error
// when the file cannot be opened for writing or the write fails. With no video stream nothing
// is written.
void WriteAviFrameRate(const QString& path, double fps, const TAviProgress& onProgress = {});

} // namespace kalvio
