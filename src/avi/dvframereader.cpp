#include "avi/dvframereader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <QFile>

#include "avi/riff.h"

namespace kalvio {

using namespace riff;

namespace {

constexpr size_t BATCH = 4096;
constexpr uint32_t RAW_525 = 120000, RAW_625 = 144000;

inline uint64_t even(uint64_t v) { return v + (v & 1); }

} // namespace

TDVFrameReader::~TDVFrameReader() { close(); }

void TDVFrameReader::close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_source = Source::None;
    m_forms.clear();
    m_super.clear();
    m_batch.clear();
    m_walkEnds.clear();
    m_videoStream = -1;
    m_indxData = m_idx1Data = 0;
    m_indxSize = m_idx1Size = 0;
    m_hasIdx1 = m_idx1Absolute = false;
}

bool TDVFrameReader::readAt(uint64_t offset, void* buffer, size_t bytes) const
{
    if (m_fd < 0 || offset > m_fileSize || bytes > m_fileSize - offset) return false;
    auto* p = static_cast<uint8_t*>(buffer);
    while (bytes > 0) {
        const ssize_t got = ::pread(m_fd, p, bytes, off_t(offset));
        if (got <= 0) return false;
        p += got;
        offset += uint64_t(got);
        bytes -= size_t(got);
    }
    return true;
}

bool TDVFrameReader::open(const QString& path)
{
    close();
    m_error.clear();
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_error = QStringLiteral("Impossible d'ouvrir le fichier %1").arg(path);
        close();
        return false;
    }
    m_fileSize = uint64_t(st.st_size);
    uint8_t head[12] = {};
    if (!readAt(0, head, std::min<uint64_t>(sizeof head, m_fileSize))) {
        m_error = QStringLiteral("Impossible de lire le fichier %1").arg(path);
        close();
        return false;
    }
    bool ok;
    if (m_fileSize >= 12 && std::memcmp(head, "RIFF", 4) == 0) {
        ok = parseAvi() && chooseSource();
        if (!ok && m_error.isEmpty()) m_error = QStringLiteral("Le fichier %1 n'est pas un fichier AVI DV lisible").arg(path);
    } else {
        // A raw DV stream: the header block of the first frame tells its system.
        ok = m_fileSize >= RAW_525 && (head[0] & 0xE0) == 0 && (head[3] & 0x3F) == 0x3F;
        if (ok) {
            m_rawFrameSize = (head[3] & 0x80) ? RAW_625 : RAW_525;
            m_source = Source::RawDV;
        } else {
            m_error = QStringLiteral("Le fichier %1 n'est ni un fichier AVI ni un fichier DV").arg(path);
        }
    }
    if (!ok) {
        close();
        return false;
    }
    restart();
    return true;
}

bool TDVFrameReader::parseAvi()
{
    uint64_t pos = 0;
    bool headerSeen = false;
    while (pos + 12 <= m_fileSize) {
        uint8_t h[12];
        if (!readAt(pos, h, 12) || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "AVI", 3) != 0) break;
        const uint64_t formEnd = std::min(pos + 8 + le32(h + 4), m_fileSize);
        uint64_t p = pos + 12;
        while (p + 8 <= formEnd) {
            uint8_t c[12];
            if (!readAt(p, c, 8)) break;
            const uint32_t size = le32(c + 4);
            const uint64_t end = std::min(p + 8 + size, formEnd);
            if (std::memcmp(c, "LIST", 4) == 0 && size >= 4 && readAt(p + 8, c + 8, 4)) {
                if (std::memcmp(c + 8, "hdrl", 4) == 0 && !headerSeen) {
                    headerSeen = true;
                    parseHeaderList(p + 12, end);
                } else if (std::memcmp(c + 8, "movi", 4) == 0) {
                    m_forms.push_back({p + 12, end});
                }
            } else if (std::memcmp(c, "idx1", 4) == 0 && !m_hasIdx1) {
                m_hasIdx1 = true;
                m_idx1Data = p + 8;
                m_idx1Size = uint32_t(end - (p + 8));
            }
            p = even(p + 8 + size);
        }
        pos = even(pos + 8 + le32(h + 4));
    }
    if (m_videoStream < 0) m_error = QStringLiteral("Le fichier n'a pas de flux vidéo");
    return headerSeen && m_videoStream >= 0;
}

bool TDVFrameReader::parseHeaderList(uint64_t begin, uint64_t end)
{
    int stream = -1;
    uint64_t p = begin;
    while (p + 8 <= end) {
        uint8_t c[12];
        if (!readAt(p, c, 8)) return false;
        const uint32_t size = le32(c + 4);
        const uint64_t chunkEnd = std::min(p + 8 + size, end);
        if (std::memcmp(c, "LIST", 4) == 0 && size >= 4 && readAt(p + 8, c + 8, 4)
            && std::memcmp(c + 8, "strl", 4) == 0) {
            ++stream;
            uint64_t q = p + 12;
            while (q + 8 <= chunkEnd) {
                uint8_t s[8];
                if (!readAt(q, s, 8)) break;
                const uint32_t ssize = le32(s + 4);
                const uint64_t data = q + 8;
                const uint32_t avail = uint32_t(std::min<uint64_t>(ssize, chunkEnd - std::min(data, chunkEnd)));
                uint8_t type[4];
                if (std::memcmp(s, "strh", 4) == 0 && avail >= 4 && readAt(data, type, 4) && m_videoStream < 0
                    && (std::memcmp(type, "vids", 4) == 0 || std::memcmp(type, "iavs", 4) == 0))
                    m_videoStream = stream;
                else if (std::memcmp(s, "indx", 4) == 0 && stream == m_videoStream) {
                    m_indxData = data;
                    m_indxSize = avail;
                }
                q = even(q + 8 + ssize);
            }
        }
        p = even(p + 8 + size);
    }
    return true;
}

bool TDVFrameReader::isVideoChunk(uint32_t id) const
{
    const char d0 = char('0' + (m_videoStream / 10) % 10), d1 = char('0' + m_videoStream % 10);
    const char c0 = char(id & 0xFF), c1 = char((id >> 8) & 0xFF), c2 = char((id >> 16) & 0xFF), c3 = char(id >> 24);
    if (c0 != d0 || c1 != d1) return false;
    return (c2 == 'd' && (c3 == 'b' || c3 == 'c')) || (c2 == '_' && c3 == '_');
}

bool TDVFrameReader::openStandardIndex(size_t superIndex)
{
    if (superIndex >= m_super.size()) return false;
    const SuperEntry& e = m_super[superIndex];
    uint8_t h[32];
    if (e.size < 32 || !readAt(e.offset, h, 32)) return false;
    const uint32_t chunkSize = std::min<uint32_t>(le32(h + 4), e.size - 8);
    if (h[8 + 3] != 1 || le16(h + 8) != 2 || chunkSize < 24) return false;
    m_ixEntries = e.offset + 32;
    m_ixCount = std::min<uint32_t>(le32(h + 12), (chunkSize - 24) / 8);
    m_ixCount = uint32_t(std::min<uint64_t>(m_ixCount, (m_fileSize - std::min(m_ixEntries, m_fileSize)) / 8));
    m_ixBase = le64(h + 20);
    m_ixDone = 0;
    return true;
}

bool TDVFrameReader::chooseSource()
{
    // OpenDML: the video stream's indx, an index of indexes or itself an index of chunks.
    if (m_indxSize >= 24) {
        uint8_t h[24];
        if (readAt(m_indxData, h, 24)) {
            const uint32_t inUse = le32(h + 4);
            if (h[3] == 0 && le16(h) == 4) {
                const uint32_t n = std::min<uint32_t>(inUse, (m_indxSize - 24) / 16);
                for (uint32_t i = 0; i < n; ++i) {
                    uint8_t e[16];
                    if (!readAt(m_indxData + 24 + 16 * uint64_t(i), e, 16)) break;
                    const SuperEntry s{le64(e), le32(e + 8), le32(e + 12)};
                    if (s.size < 32 || s.offset > m_fileSize || s.size > m_fileSize - s.offset) break;
                    m_super.push_back(s);
                }
            } else if (h[3] == 1) {
                m_super.push_back({m_indxData - 8, m_indxSize + 8, inUse});
            }
        }
        if (!m_super.empty() && openStandardIndex(0)) {
            m_source = Source::OpenDML;
            return true;
        }
        m_super.clear();
    }
    // Legacy index: offsets from the first movi list's type, or from the file's start.
    if (m_hasIdx1 && !m_forms.empty()) {
        const uint64_t base = m_forms[0].moviData - 4;
        const uint32_t count = m_idx1Size / 16;
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t e[16];
            if (!readAt(m_idx1Data + 16 * uint64_t(i), e, 16)) break;
            const uint32_t id = le32(e);
            if (!isVideoChunk(id)) continue;
            uint8_t at[4];
            if (readAt(base + le32(e + 8), at, 4) && le32(at) == id) {
                m_idx1Absolute = false;
                m_source = Source::LegacyIndex;
            } else if (readAt(le32(e + 8), at, 4) && le32(at) == id) {
                m_idx1Absolute = true;
                m_source = Source::LegacyIndex;
            }
            break;
        }
        if (m_source == Source::LegacyIndex) return true;
    }
    if (m_forms.empty()) {
        m_error = QStringLiteral("Le fichier n'a pas de données vidéo");
        return false;
    }
    m_source = Source::MoviWalk;
    return true;
}

void TDVFrameReader::restart()
{
    m_batch.clear();
    m_batchPos = 0;
    m_nextNumber = 0;
    m_superPos = 0;
    m_ixDone = m_ixCount = 0;
    if (m_source == Source::OpenDML && !openStandardIndex(0)) m_ixCount = 0;
    m_idx1Done = 0;
    m_formPos = 0;
    m_walkPos = 0;
    m_walkEnds.clear();
}

bool TDVFrameReader::refillOpenDML()
{
    while (m_ixDone >= m_ixCount) {
        if (++m_superPos >= m_super.size() || !openStandardIndex(m_superPos)) {
            m_superPos = m_super.size();
            return false;
        }
    }
    const uint32_t n = std::min<uint32_t>(uint32_t(BATCH), m_ixCount - m_ixDone);
    std::vector<uint8_t> raw(size_t(n) * 8);
    if (!readAt(m_ixEntries + 8 * uint64_t(m_ixDone), raw.data(), raw.size())) return false;
    m_ixDone += n;
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t offset = m_ixBase + le32(&raw[8 * i]);
        const uint32_t size = le32(&raw[8 * i + 4]) & 0x7FFFFFFF;
        if (offset > m_fileSize || size > m_fileSize - offset) {
            m_ixDone = m_ixCount; // the index points past the file's end: the frames stop here
            m_superPos = m_super.size();
            break;
        }
        m_batch.push_back({offset, size});
    }
    return true;
}

bool TDVFrameReader::refillLegacy()
{
    const uint32_t count = m_idx1Size / 16;
    if (m_idx1Done >= count) return false;
    const uint32_t n = std::min<uint32_t>(1024, count - m_idx1Done);
    std::vector<uint8_t> raw(size_t(n) * 16);
    if (!readAt(m_idx1Data + 16 * uint64_t(m_idx1Done), raw.data(), raw.size())) return false;
    m_idx1Done += n;
    const uint64_t base = m_idx1Absolute ? 0 : m_forms[0].moviData - 4;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = &raw[16 * i];
        if (!isVideoChunk(le32(e))) continue;
        const uint64_t offset = base + le32(e + 8) + 8;
        const uint32_t size = le32(e + 12);
        if (offset > m_fileSize || size > m_fileSize - offset) {
            m_idx1Done = count;
            break;
        }
        m_batch.push_back({offset, size});
    }
    return true;
}

bool TDVFrameReader::refillWalk()
{
    while (m_batch.size() < BATCH) {
        if (m_walkEnds.empty()) {
            if (m_formPos >= m_forms.size()) return !m_batch.empty();
            m_walkEnds.push_back(m_forms[m_formPos].moviEnd);
            m_walkPos = m_forms[m_formPos].moviData;
            ++m_formPos;
        }
        const uint64_t end = m_walkEnds.back();
        uint8_t c[12];
        if (m_walkPos + 8 > end || !readAt(m_walkPos, c, 8)) {
            m_walkEnds.pop_back();
            m_walkPos = even(end);
            continue;
        }
        const uint32_t size = le32(c + 4);
        const uint64_t chunkEnd = m_walkPos + 8 + size;
        if (chunkEnd > end) { // a chunk cut short ends this list
            m_walkPos = end;
            continue;
        }
        if (std::memcmp(c, "LIST", 4) == 0) {
            if (size >= 4 && readAt(m_walkPos + 8, c + 8, 4) && std::memcmp(c + 8, "rec ", 4) == 0) {
                m_walkEnds.push_back(chunkEnd);
                m_walkPos += 12;
                continue;
            }
        } else if (isVideoChunk(le32(c))) {
            m_batch.push_back({m_walkPos + 8, size});
        }
        m_walkPos = even(chunkEnd);
    }
    return true;
}

bool TDVFrameReader::refill()
{
    m_batch.clear();
    m_batchPos = 0;
    // A batch may come back empty (an idx1 stretch of audio entries): go on until frames or end.
    for (;;) {
        bool more = false;
        switch (m_source) {
        case Source::OpenDML: more = refillOpenDML(); break;
        case Source::LegacyIndex: more = refillLegacy(); break;
        case Source::MoviWalk: more = refillWalk(); break;
        default: return false;
        }
        if (!m_batch.empty()) return true;
        if (!more) return false;
    }
}

bool TDVFrameReader::next(DVFrameLocation& location)
{
    if (m_source == Source::RawDV) {
        const uint64_t offset = uint64_t(m_nextNumber) * m_rawFrameSize;
        if (offset + m_rawFrameSize > m_fileSize) return false;
        location = {offset, m_rawFrameSize};
        ++m_nextNumber;
        return true;
    }
    if (m_batchPos >= m_batch.size() && !refill()) return false;
    location = m_batch[m_batchPos++];
    ++m_nextNumber;
    return true;
}

bool TDVFrameReader::seek(uint32_t number)
{
    if (m_source == Source::None) return false;
    restart();
    if (m_source == Source::RawDV) {
        m_nextNumber = number;
        return (uint64_t(number) + 1) * m_rawFrameSize <= m_fileSize;
    }
    if (m_source == Source::OpenDML) {
        // Whole standard indexes are skipped by their entry counts.
        uint32_t rest = number;
        while (rest >= m_ixCount) {
            rest -= m_ixCount;
            if (++m_superPos >= m_super.size() || !openStandardIndex(m_superPos)) return false;
        }
        m_ixDone = rest;
        m_nextNumber = number;
    } else {
        DVFrameLocation skipped;
        while (m_nextNumber < number)
            if (!next(skipped)) return false;
    }
    // Is there a frame at this position?
    return m_batchPos < m_batch.size() || refill();
}

bool TDVFrameReader::read(const DVFrameLocation& location, uint8_t* buffer, size_t bytes) const
{
    return readAt(location.offset, buffer, std::min<size_t>(bytes, location.size));
}

uint64_t TDVFrameReader::frameCountEstimate()
{
    uint64_t count = 0;
    DVFrameLocation first;
    const bool any = seek(0) && next(first);
    seek(0);
    if (!any) return 0;
    switch (m_source) {
    case Source::RawDV:
        return m_fileSize / m_rawFrameSize;
    case Source::OpenDML:
        for (const SuperEntry& e : m_super) count += e.duration;
        if (count > 0) return count;
        break;
    default:
        break;
    }
    // Each frame takes its data and an 8-byte chunk header; other streams' chunks make this
    // an upper bound.
    for (const Form& f : m_forms) count += f.moviEnd - std::min(f.moviData, f.moviEnd);
    return count / (uint64_t(first.size) + 8);
}

bool TDVFrameReader::readFrame(uint32_t number, std::vector<uint8_t>& frame)
{
    DVFrameLocation loc;
    if (!seek(number) || !next(loc)) return false;
    frame.resize(loc.size);
    return read(loc, frame.data(), loc.size);
}

namespace {

bool firstSequenceAnswers(const uint8_t* sequence0, int n, DVFrameMeta& meta)
{
    return DecodeFrameMetaFromFirstSequence(sequence0, meta) && meta.hasSystem && (meta.is525 ? 10 : 12) == n;
}

} // namespace

TPackRead ReadFramePacks(const TDVFrameReader& reader, const DVFrameLocation& location, uint8_t* buffer,
                         DVFrameMeta& meta)
{
    const int n = DVSequenceCount(location.size);
    if (n == 0) return TPackRead::NotDV;
    // Most frames answer from the head of the sequence; the rest of it is blanked, so that no
    // pack of an earlier frame can be found there.
    if (!reader.read(location, buffer, DV_PACK_HEAD_SIZE)) return TPackRead::Failed;
    std::memset(buffer + DV_PACK_HEAD_SIZE, 0, DV_SEQUENCE_SIZE - DV_PACK_HEAD_SIZE);
    if (firstSequenceAnswers(buffer, n, meta)) return TPackRead::FirstSequence;
    if (!reader.read(location, buffer, DV_SEQUENCE_SIZE)) return TPackRead::Failed;
    if (firstSequenceAnswers(buffer, n, meta)) return TPackRead::FirstSequence;
    if (!reader.read(location, buffer, location.size)) return TPackRead::Failed;
    meta = DecodeFrameMeta(buffer, n);
    return TPackRead::WholeFrame;
}

} // namespace kalvio
