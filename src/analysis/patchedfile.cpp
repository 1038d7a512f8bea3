/*
 * Serves byte ranges of a regular file with replacement bytes laid over them in memory. Open takes
 * a read-only descriptor and notes the size, AddPatch collects replacements, and Read fetches the
 * range with pread, then overlays them.
 */
#include "analysis/patchedfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <QFile>

namespace kalvio {

TPatchedFile::~TPatchedFile() { Close(); }

bool TPatchedFile::Open(const QString& path)
{
    Close();
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return false;
    }
    size_ = uint64_t(st.st_size);
    return true;
}

// Patches survive both Close and Open; ClearPatches is what drops them.
void TPatchedFile::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

void TPatchedFile::AddPatch(int64_t offset, const std::vector<uint8_t>& bytes)
{
    if (offset >= 0 && !bytes.empty()) patches_.push_back({uint64_t(offset), bytes});
}

int64_t TPatchedFile::Read(uint64_t offset, uint8_t* out, size_t count) const
{
    if (fd_ < 0) return -1;
    if (offset >= size_) return 0;
    count = size_t(std::min<uint64_t>(count, size_ - offset));
    size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, out + done, count - done, off_t(offset + done));
        if (got < 0) return -1;
        if (got == 0) break;
        done += size_t(got);
    }
    // Only bytes really read are patched. A 4-byte patch at 98 and a read of 8 at 100 set out[0]
    // and out[1] from bytes[2] and bytes[3]. Where patches overlap, the later one wins.
    for (const Patch& p : patches_) {
        const uint64_t p0 = p.offset, p1 = p0 + p.bytes.size();
        const uint64_t r0 = offset, r1 = offset + done;
        for (uint64_t i = std::max(p0, r0); i < std::min(p1, r1); ++i) out[i - r0] = p.bytes[i - p0];
    }
    return int64_t(done);
}

} // namespace kalvio
