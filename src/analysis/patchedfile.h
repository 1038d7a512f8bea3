// A file read as if a few of its bytes were different: the file itself is never opened for
// writing. Lets a file be tried under another codec code without touching it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QString>

namespace kalvio {

class TPatchedFile {
public:
    TPatchedFile() = default;
    ~TPatchedFile();
    TPatchedFile(const TPatchedFile&) = delete;
    TPatchedFile& operator=(const TPatchedFile&) = delete;

    bool Open(const QString& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    uint64_t Size() const { return size_; }
    // Bytes at `offset` are read as `bytes` (ignored when offset is negative).
    void AddPatch(int64_t offset, const std::vector<uint8_t>& bytes);
    void ClearPatches() { patches_.clear(); }
    // Reads up to `count` bytes at `offset`; the number read (short at the end), -1 on error.
    int64_t Read(uint64_t offset, uint8_t* out, size_t count) const;

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    struct Patch {
        uint64_t offset;
        std::vector<uint8_t> bytes;
    };
    std::vector<Patch> patches_;
};

} // namespace kalvio
