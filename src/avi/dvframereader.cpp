/*
 * Finds the DV frames of an AVI or raw file and hands out their offsets and sizes in order. open()
 * checks the file, parses the AVI structure if there is one, settles on one source and calls
 * restart(). From then on next() serves locations from batch_, which refill() fills from that
 * source, or computes them for a raw file. seek(), next() and the counting methods share one
 * iteration state, so each moves the position the others see, while read() leaves it alone. File
 * contents are read through readAt(), which refuses ranges outside the file.
 */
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
// A raw file has no chunk sizes, so it is cut into frames of one of these lengths: 10 DIF
// sequences of 12000 bytes, or 12.
constexpr uint32_t RAW_525 = 120000, RAW_625 = 144000;

// RIFF chunks are padded to even offsets and the pad byte is not counted in their size: after a
// chunk ending at 1001 the next starts at 1002.
inline uint64_t even(uint64_t v) { return v + (v & 1); }

} // namespace

TDVFrameReader::~TDVFrameReader() { close(); }

// Leaves error_ as it is, because open() sets the message before closing on failure and
// lastError() must still give it. The remaining iteration counters are reset by restart().
void TDVFrameReader::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    source_ = Source::None;
    forms_.clear();
    super_.clear();
    batch_.clear();
    walkEnds_.clear();
    videoStream_ = -1;
    indxData_ = idx1Data_ = 0;
    indxSize_ = idx1Size_ = 0;
    hasIdx1_ = idx1Absolute_ = false;
}

// Reads all the bytes or fails. pread takes its own offset and does not move the descriptor's
// position, so several threads can read through one reader.
bool TDVFrameReader::readAt(uint64_t offset, void* buffer, size_t bytes) const
{
    // Offsets and sizes often come from the file itself; subtracting after the offset test avoids
    // a sum that could wrap.
    if (fd_ < 0 || offset > fileSize_ || bytes > fileSize_ - offset) return false;
    auto* p = static_cast<uint8_t*>(buffer);
    while (bytes > 0) {
        const ssize_t got = ::pread(fd_, p, bytes, off_t(offset));
        // A short read goes round the loop again. Zero means the file has shrunk since open()
        // measured it.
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
    error_.clear();
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = QStringLiteral("Impossible d'ouvrir le fichier %1").arg(path);
        close();
        return false;
    }
    fileSize_ = uint64_t(st.st_size);
    uint8_t head[12] = {};
    // A file under 12 bytes is read as far as it goes and the rest of head stays zero; the size
    // test below then turns it down.
    if (!readAt(0, head, std::min<uint64_t>(sizeof head, fileSize_))) {
        error_ = QStringLiteral("Impossible de lire le fichier %1").arg(path);
        close();
        return false;
    }
    bool ok;
    if (fileSize_ >= 12 && std::memcmp(head, "RIFF", 4) == 0) {
        ok = parseAvi() && chooseSource();
        if (!ok && error_.isEmpty())
            error_ = QStringLiteral("Le fichier %1 n'est pas un fichier AVI DV lisible").arg(path);
    } else {
        // A raw DV stream: the header block of the first frame tells its system.
        ok = fileSize_ >= RAW_525 && (head[0] & 0xE0) == 0 && (head[3] & 0x3F) == 0x3F;
        if (ok) {
            // The top bit of byte 3 tells the systems apart: 0xBF gives 144000-byte frames, 0x3F
            // gives 120000.
            rawFrameSize_ = (head[3] & 0x80) ? RAW_625 : RAW_525;
            source_ = Source::RawDV;
        } else {
            error_ = QStringLiteral("Le fichier %1 n'est ni un fichier AVI ni un fichier DV").arg(path);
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
    while (pos + 12 <= fileSize_) {
        uint8_t h[12];
        // Only three letters are compared, so the "AVIX" forms that continue a long OpenDML file
        // match as well as "AVI ". Anything else, such as trailing junk, ends the walk and keeps
        // what was found.
        if (!readAt(pos, h, 12) || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "AVI", 3) != 0) break;
        // The end is clipped to the file, so a capture cut short still gives its last form. The
        // step to the next form uses the size as written, which then passes the file's end and
        // stops the loop.
        const uint64_t formEnd = std::min(pos + 8 + le32(h + 4), fileSize_);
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
                    // Kept in file order, the order in which refillWalk() serves frames; the first
                    // list is also the base for relative idx1 offsets. The 12 bytes skipped are
                    // the list's id, size and type.
                    forms_.push_back({p + 12, end});
                }
            } else if (std::memcmp(c, "idx1", 4) == 0 && !hasIdx1_) {
                hasIdx1_ = true;
                idx1Data_ = p + 8;
                idx1Size_ = uint32_t(end - (p + 8));
            }
            p = even(p + 8 + size);
        }
        pos = even(pos + 8 + le32(h + 4));
    }
    if (videoStream_ < 0) error_ = QStringLiteral("Le fichier n'a pas de flux vidéo");
    return headerSeen && videoStream_ >= 0;
}

// Counts the strl lists from 0, because chunk ids carry that number, and keeps the first video or
// interleaved DV stream. Its indx is only located here; chooseSource() reads it. An indx ahead of
// its strh is passed over, since videoStream_ is not set by then.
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
                // With 100 bytes left in the list, a chunk claiming 500 gets avail 100, while the
                // step below still uses 500 and so leaves the list.
                const uint32_t avail = uint32_t(std::min<uint64_t>(ssize, chunkEnd - std::min(data, chunkEnd)));
                uint8_t type[4];
                if (std::memcmp(s, "strh", 4) == 0 && avail >= 4 && readAt(data, type, 4) && videoStream_ < 0
                    && (std::memcmp(type, "vids", 4) == 0 || std::memcmp(type, "iavs", 4) == 0))
                    videoStream_ = stream;
                else if (std::memcmp(s, "indx", 4) == 0 && stream == videoStream_) {
                    indxData_ = data;
                    indxSize_ = avail;
                }
                q = even(q + 8 + ssize);
            }
        }
        p = even(p + 8 + size);
    }
    return true;
}

// The id was read little-endian, so its low byte is the first letter. For stream 0, "00db", "00dc"
// and the "00__" of interleaved DV match, and "01wb" does not.
bool TDVFrameReader::isVideoChunk(uint32_t id) const
{
    const char d0 = char('0' + (videoStream_ / 10) % 10), d1 = char('0' + videoStream_ % 10);
    const char c0 = char(id & 0xFF), c1 = char((id >> 8) & 0xFF), c2 = char((id >> 16) & 0xFF), c3 = char(id >> 24);
    if (c0 != d0 || c1 != d1) return false;
    return (c2 == 'd' && (c3 == 'b' || c3 == 'c')) || (c2 == '_' && c3 == '_');
}

// Sets the ix fields for one index of chunks, whose entries refillOpenDML() then reads in blocks.
// Only one index is current at a time: success starts it at entry 0, failure leaves the fields
// untouched.
bool TDVFrameReader::openStandardIndex(size_t superIndex)
{
    if (superIndex >= super_.size()) return false;
    const SuperEntry& e = super_[superIndex];
    uint8_t h[32];
    if (e.size < 32 || !readAt(e.offset, h, 32)) return false;
    const uint32_t chunkSize = std::min<uint32_t>(le32(h + 4), e.size - 8);
    // Type 1 is an index of chunks, and entries must be two 32-bit words because they are read
    // below as 8 bytes, offset then size.
    if (h[8 + 3] != 1 || le16(h + 8) != 2 || chunkSize < 24) return false;
    ixEntries_ = e.offset + 32;
    // The count is the least of what the header declares, what the chunk can hold and what the
    // file can hold. A chunk body of 32768 bytes holds at most (32768 - 24) / 8 = 4093 entries.
    ixCount_ = std::min<uint32_t>(le32(h + 12), (chunkSize - 24) / 8);
    ixCount_ = uint32_t(std::min<uint64_t>(ixCount_, (fileSize_ - std::min(ixEntries_, fileSize_)) / 8));
    ixBase_ = le64(h + 20);
    ixDone_ = 0;
    return true;
}

// Takes the first source that proves usable: OpenDML if its first standard index opens, idx1 if
// its first video entry leads to a matching chunk, else the walk, which needs only a movi list.
bool TDVFrameReader::chooseSource()
{
    // OpenDML: the video stream's indx, an index of indexes or itself an index of chunks.
    if (indxSize_ >= 24) {
        uint8_t h[24];
        if (readAt(indxData_, h, 24)) {
            const uint32_t inUse = le32(h + 4);
            if (h[3] == 0 && le16(h) == 4) {
                const uint32_t n = std::min<uint32_t>(inUse, (indxSize_ - 24) / 16);
                for (uint32_t i = 0; i < n; ++i) {
                    uint8_t e[16];
                    if (!readAt(indxData_ + 24 + 16 * uint64_t(i), e, 16)) break;
                    const SuperEntry s{le64(e), le32(e + 8), le32(e + 12)};
                    // An entry leading outside the file ends the list but keeps the earlier ones,
                    // so a truncated file still gives the frames they cover.
                    if (s.size < 32 || s.offset > fileSize_ || s.size > fileSize_ - s.offset) break;
                    super_.push_back(s);
                }
            } else if (h[3] == 1) {
                // Stepping back over the 8-byte chunk header gives this indx the layout of a
                // separate index chunk, so openStandardIndex() handles both alike.
                super_.push_back({indxData_ - 8, indxSize_ + 8, inUse});
            }
        }
        if (!super_.empty() && openStandardIndex(0)) {
            source_ = Source::OpenDML;
            return true;
        }
        super_.clear();
    }
    // Legacy index: offsets from the first movi list's type, or from the file's start.
    if (hasIdx1_ && !forms_.empty()) {
        // moviData lies after the list type, so this is the place of the "movi" letters. If they
        // stand at 2040, a relative entry of 4 means a chunk at 2044.
        const uint64_t base = forms_[0].moviData - 4;
        const uint32_t count = idx1Size_ / 16;
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t e[16];
            if (!readAt(idx1Data_ + 16 * uint64_t(i), e, 16)) break;
            const uint32_t id = le32(e);
            if (!isVideoChunk(id)) continue;
            uint8_t at[4];
            // The entry's own id is looked for at both possible places, and this first video entry
            // decides for the whole index. If neither place holds it, idx1 is dropped for the
            // walk.
            if (readAt(base + le32(e + 8), at, 4) && le32(at) == id) {
                idx1Absolute_ = false;
                source_ = Source::LegacyIndex;
            } else if (readAt(le32(e + 8), at, 4) && le32(at) == id) {
                idx1Absolute_ = true;
                source_ = Source::LegacyIndex;
            }
            break;
        }
        if (source_ == Source::LegacyIndex) return true;
    }
    if (forms_.empty()) {
        error_ = QStringLiteral("Le fichier n'a pas de données vidéo");
        return false;
    }
    source_ = Source::MoviWalk;
    return true;
}

// Puts the chosen source back at its first frame and keeps the tables open() built. The first
// standard index has to be opened again, because iteration may have moved the ix fields to a later
// one.
void TDVFrameReader::restart()
{
    batch_.clear();
    batchPos_ = 0;
    nextNumber_ = 0;
    superPos_ = 0;
    ixDone_ = ixCount_ = 0;
    if (source_ == Source::OpenDML && !openStandardIndex(0)) ixCount_ = 0;
    idx1Done_ = 0;
    formPos_ = 0;
    walkPos_ = 0;
    walkEnds_.clear();
}

bool TDVFrameReader::refillOpenDML()
{
    // A loop, because an index may hold no entries. One that does not open ends the frames, and
    // superPos_ goes to the end so that later calls fail too.
    while (ixDone_ >= ixCount_) {
        if (++superPos_ >= super_.size() || !openStandardIndex(superPos_)) {
            superPos_ = super_.size();
            return false;
        }
    }
    const uint32_t n = std::min<uint32_t>(uint32_t(BATCH), ixCount_ - ixDone_);
    std::vector<uint8_t> raw(size_t(n) * 8);
    if (!readAt(ixEntries_ + 8 * uint64_t(ixDone_), raw.data(), raw.size())) return false;
    ixDone_ += n;
    for (uint32_t i = 0; i < n; ++i) {
        // The 64-bit base lets 32-bit entries reach frames beyond 4 GB. Here the offset points at
        // the frame's data, not at its chunk header.
        const uint64_t offset = ixBase_ + le32(&raw[8 * i]);
        // The top bit is a key frame flag, not part of the length: 0x8001D4C0 gives 120000.
        const uint32_t size = le32(&raw[8 * i + 4]) & 0x7FFFFFFF;
        if (offset > fileSize_ || size > fileSize_ - offset) {
            ixDone_ = ixCount_; // the index points past the file's end: the frames stop here
            superPos_ = super_.size();
            break;
        }
        batch_.push_back({offset, size});
    }
    return true;
}

bool TDVFrameReader::refillLegacy()
{
    const uint32_t count = idx1Size_ / 16;
    if (idx1Done_ >= count) return false;
    const uint32_t n = std::min<uint32_t>(1024, count - idx1Done_);
    std::vector<uint8_t> raw(size_t(n) * 16);
    if (!readAt(idx1Data_ + 16 * uint64_t(idx1Done_), raw.data(), raw.size())) return false;
    idx1Done_ += n;
    const uint64_t base = idx1Absolute_ ? 0 : forms_[0].moviData - 4;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = &raw[16 * i];
        if (!isVideoChunk(le32(e))) continue;
        // idx1 offsets point at the chunk header, so 8 more bytes lead to the frame's data.
        const uint64_t offset = base + le32(e + 8) + 8;
        const uint32_t size = le32(e + 12);
        if (offset > fileSize_ || size > fileSize_ - offset) {
            // Ends the index for later calls as well; frames already in batch_ are still served.
            idx1Done_ = count;
            break;
        }
        batch_.push_back({offset, size});
    }
    return true;
}

// Steps from chunk header to chunk header. walkEnds_ is a stack with the movi list's end at the
// bottom and one more end for each "rec " list entered. It is kept between calls with walkPos_, so
// the next batch resumes where this one stopped.
bool TDVFrameReader::refillWalk()
{
    while (batch_.size() < BATCH) {
        if (walkEnds_.empty()) {
            if (formPos_ >= forms_.size()) return !batch_.empty();
            walkEnds_.push_back(forms_[formPos_].moviEnd);
            walkPos_ = forms_[formPos_].moviData;
            ++formPos_;
        }
        const uint64_t end = walkEnds_.back();
        uint8_t c[12];
        if (walkPos_ + 8 > end || !readAt(walkPos_, c, 8)) {
            walkEnds_.pop_back();
            // After a "rec " list this carries on in its parent. After a movi list the stack is
            // empty, and the next turn sets the position from the next form.
            walkPos_ = even(end);
            continue;
        }
        const uint32_t size = le32(c + 4);
        const uint64_t chunkEnd = walkPos_ + 8 + size;
        if (chunkEnd > end) { // a chunk cut short ends this list
            walkPos_ = end;
            continue;
        }
        // Only "rec " lists are entered, as they group the chunks of a frame or so; other lists
        // are stepped over whole.
        if (std::memcmp(c, "LIST", 4) == 0) {
            if (size >= 4 && readAt(walkPos_ + 8, c + 8, 4) && std::memcmp(c + 8, "rec ", 4) == 0) {
                walkEnds_.push_back(chunkEnd);
                walkPos_ += 12;
                continue;
            }
        } else if (isVideoChunk(le32(c))) {
            batch_.push_back({walkPos_ + 8, size});
        }
        walkPos_ = even(chunkEnd);
    }
    return true;
}

// Throws away the current batch, so it may run only once those locations are served or no longer
// wanted.
bool TDVFrameReader::refill()
{
    batch_.clear();
    batchPos_ = 0;
    // A batch may come back empty (an idx1 stretch of audio entries): go on until frames or end.
    for (;;) {
        bool more = false;
        switch (source_) {
        case Source::OpenDML: more = refillOpenDML(); break;
        case Source::LegacyIndex: more = refillLegacy(); break;
        case Source::MoviWalk: more = refillWalk(); break;
        default: return false;
        }
        if (!batch_.empty()) return true;
        if (!more) return false;
    }
}

bool TDVFrameReader::next(DVFrameLocation& location)
{
    if (source_ == Source::RawDV) {
        // Frame 3 of a 625-line file starts at 3 * 144000 = 432000. A partial frame at the file's
        // end is not served.
        const uint64_t offset = uint64_t(nextNumber_) * rawFrameSize_;
        if (offset + rawFrameSize_ > fileSize_) return false;
        location = {offset, rawFrameSize_};
        ++nextNumber_;
        return true;
    }
    if (batchPos_ >= batch_.size() && !refill()) return false;
    location = batch_[batchPos_++];
    ++nextNumber_;
    return true;
}

// Starts again from the first frame each time. For idx1 and the walk the cost grows with the
// number, since each earlier frame passes through next().
bool TDVFrameReader::seek(uint32_t number)
{
    if (source_ == Source::None) return false;
    restart();
    if (source_ == Source::RawDV) {
        nextNumber_ = number;
        return (uint64_t(number) + 1) * rawFrameSize_ <= fileSize_;
    }
    if (source_ == Source::OpenDML) {
        // Whole standard indexes are skipped by their entry counts.
        uint32_t rest = number;
        // For frame 5000 with indexes of 4000 and 3000 entries, the first is skipped and rest
        // becomes 1000, the entry to start from in the second.
        while (rest >= ixCount_) {
            rest -= ixCount_;
            if (++superPos_ >= super_.size() || !openStandardIndex(superPos_)) return false;
        }
        ixDone_ = rest;
        nextNumber_ = number;
    } else {
        DVFrameLocation skipped;
        while (nextNumber_ < number)
            if (!next(skipped)) return false;
    }
    // Is there a frame at this position?
    return batchPos_ < batch_.size() || refill();
}

bool TDVFrameReader::read(const DVFrameLocation& location, uint8_t* buffer, size_t bytes) const
{
    return readAt(location.offset, buffer, std::min<size_t>(bytes, location.size));
}

uint64_t TDVFrameReader::countFrames()
{
    uint64_t count = 0;
    DVFrameLocation location;
    if (seek(0))
        while (next(location)) ++count;
    seek(0);
    return count;
}

uint64_t TDVFrameReader::frameCountEstimate()
{
    uint64_t count = 0;
    DVFrameLocation first;
    // The first frame is needed before the choice below: without one the answer is 0, and its size
    // serves as divisor in the last step.
    const bool any = seek(0) && next(first);
    seek(0);
    if (!any) return 0;
    switch (source_) {
    case Source::RawDV: return fileSize_ / rawFrameSize_;
    case Source::OpenDML:
        // An indx that is itself the index of chunks carries its entry count as duration. A sum of
        // 0 falls back to the estimate by bytes.
        for (const SuperEntry& e : super_) count += e.duration;
        if (count > 0) return count;
        break;
    default: break;
    }
    // Each frame takes its data and an 8-byte chunk header; other streams' chunks make this
    // an upper bound.
    for (const Form& f : forms_) count += f.moviEnd - std::min(f.moviData, f.moviEnd);
    // For example 1200080000 bytes of lists with 120000-byte frames give 1200080000 / 120008 =
    // 10000.
    return count / (uint64_t(first.size) + 8);
}

// Moves the shared position: a following next() answers the frame after this one.
bool TDVFrameReader::readFrame(uint32_t number, std::vector<uint8_t>& frame)
{
    DVFrameLocation loc;
    if (!seek(number) || !next(loc)) return false;
    frame.resize(loc.size);
    return read(loc, frame.data(), loc.size);
}

namespace {

// The system read from the packs must agree with the frame's length, 10 sequences for 525 lines
// and 12 for 625; otherwise the caller reads more of the frame.
bool firstSequenceAnswers(const uint8_t* sequence0, int n, DVFrameMeta& meta)
{
    return DecodeFrameMetaFromFirstSequence(sequence0, meta) && meta.hasSystem && (meta.is525 ? 10 : 12) == n;
}

} // namespace

// Makes up to three reads, each longer and each from the frame's first byte, so a later one
// overwrites the blanked part. A failed read ends it at once.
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
    // Replaces whatever the earlier tries left in meta.
    meta = DecodeFrameMeta(buffer, n);
    return TPackRead::WholeFrame;
}

} // namespace kalvio
