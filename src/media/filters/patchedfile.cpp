/*
 * Reads a regular file at any offset and puts replacement bytes over the result in the caller's
 * memory, so the file on disk stays as it is. Open fixes the size that Read clips to; patches
 * survive Close and apply to the next file too.
 */
#include "media/filters/patchedfile.h"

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
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return false;
    }
    m_size = uint64_t(st.st_size);
    return true;
}

void TPatchedFile::Close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_size = 0;
}

void TPatchedFile::AddPatch(int64_t offset, const std::vector<uint8_t>& bytes)
{
    if (offset >= 0 && !bytes.empty()) m_patches.push_back({uint64_t(offset), bytes});
}

int64_t TPatchedFile::Read(uint64_t offset, uint8_t* out, size_t count) const
{
    if (m_fd < 0) return -1;
    if (offset >= m_size) return 0;
    count = size_t(std::min<uint64_t>(count, m_size - offset));
    size_t done = 0;
    // pread may return less than asked, so it is repeated until the range is full or the file ends
    // early.
    while (done < count) {
        const ssize_t got = ::pread(m_fd, out + done, count - done, off_t(offset + done));
        if (got < 0) return -1;
        if (got == 0) break;
        done += size_t(got);
    }
    for (const Patch& p : m_patches) {
        const uint64_t p0 = p.offset, p1 = p0 + p.bytes.size();
        const uint64_t r0 = offset, r1 = offset + done;
        // Only the overlap is replaced: four bytes patched at 98 and a read from 100 put patch
        // bytes 2 and 3 into out[0] and out[1]. Where patches overlap, the later one wins.
        for (uint64_t i = std::max(p0, r0); i < std::min(p1, r1); ++i) out[i - r0] = p.bytes[i - p0];
    }
    return int64_t(done);
}

} // namespace kalvio
