#include "avi/aviinfo.h"

#include "avi/riff.h"

#include <QFile>

#include <algorithm>
#include <cctype>

namespace kalvio {

using riff::fourcc;
using riff::le32;

// ---- header accessors ------------------------------------------------------------------

uint32_t TAviMainHeader::microSecPerFrame() const { return le32(&bytes[0]); }
uint32_t TAviMainHeader::maxBytesPerSec() const { return le32(&bytes[4]); }
uint32_t TAviMainHeader::paddingGranularity() const { return le32(&bytes[8]); }
uint32_t TAviMainHeader::flags() const { return le32(&bytes[12]); }
uint32_t TAviMainHeader::totalFrames() const { return le32(&bytes[16]); }
uint32_t TAviMainHeader::initialFrames() const { return le32(&bytes[20]); }
uint32_t TAviMainHeader::streams() const { return le32(&bytes[24]); }
uint32_t TAviMainHeader::suggestedBufferSize() const { return le32(&bytes[28]); }
uint32_t TAviMainHeader::width() const { return le32(&bytes[32]); }
uint32_t TAviMainHeader::height() const { return le32(&bytes[36]); }

uint32_t TAviExtendedHeader::totalFrames() const { return le32(&bytes[0]); }

uint32_t TAvistream::type() const { return le32(&header[0]); }
uint32_t TAvistream::handler() const { return le32(&header[4]); }
uint32_t TAvistream::flags() const { return le32(&header[8]); }
uint32_t TAvistream::scale() const { return le32(&header[20]); }
uint32_t TAvistream::rate() const { return le32(&header[24]); }
uint32_t TAvistream::start() const { return le32(&header[28]); }
uint32_t TAvistream::length() const { return le32(&header[32]); }

// ---- the walk --------------------------------------------------------------------------

namespace {

constexpr uint32_t kRiff = fourcc("RIFF");
constexpr uint32_t kList = fourcc("LIST");

// Chunk identifiers number streams with two decimal digits, so no file addresses more than
// 100 streams; further stream lists are passed over (a hostile header list of millions of
// empty stream lists would otherwise cost gigabytes).
constexpr size_t kMaxStreams = 100;

struct ReadError {};

// Chunk sizes are counted with their pad byte, as the parent's size counts it.
int64_t padded(uint32_t size) { return int64_t(size) + (size & 1); }

} // namespace

// Reader cursor over the open file plus the walks of the form, header, stream and OpenDML
// lists. Short data reads throw ReadError, which fails the walk that is running.
class TAviParam::Walker {
public:
    Walker(TAviParam& param, QFile& file) : p_(param), f_(file) {}

    uint32_t id = 0;
    uint32_t listType = 0;
    uint32_t size = 0;

    // Word-aligns, then reads an identifier and a size. False unless all 8 bytes came.
    bool readChunkHeader()
    {
        if (f_.pos() & 1) {
            char pad;
            if (f_.read(&pad, 1) != 1) return false;
        }
        uint8_t h[8];
        if (f_.read(reinterpret_cast<char*>(h), 8) != 8) return false;
        id = le32(h);
        size = le32(h + 4);
        return true;
    }

    bool readListType()
    {
        if (size < 4) return false;
        uint8_t t[4];
        if (f_.read(reinterpret_cast<char*>(t), 4) != 4) return false;
        listType = le32(t);
        size -= 4;
        return true;
    }

    void read(uint8_t* dst, int64_t n)
    {
        if (n > 0 && f_.read(reinterpret_cast<char*>(dst), n) != n) throw ReadError{};
    }

    void seekTo(int64_t pos)
    {
        if (!f_.seek(pos)) throw ReadError{};
    }

    int64_t pos() const { return f_.pos(); }

    // The body of a "RIFF AVI" or "RIFF AVIX" form, the list type already read.
    bool walkForm(int64_t budget)
    {
        while (budget > 7) {
            if (!readChunkHeader()) return false;
            const uint32_t chunkSize = size;
            if (budget < int64_t(chunkSize) + 8) {
                // A movi list larger than what is left: the capture stopped before its end.
                if (id == kList && readListType() && listType == fourcc("movi")) {
                    p_.moviePosition_ = pos();
                    if (pos() + int64_t(size) > f_.size()) p_.cutShort_ = true;
                }
                return false;
            }
            const int64_t data = pos();
            const int64_t end = data + chunkSize;
            if (id == kList) {
                if (!readListType()) return false;
                if (listType == fourcc("hdrl")) {
                    if (!walkHeaderList(size)) return false;
                } else if (listType == fourcc("movi")) {
                    p_.moviePosition_ = pos();
                }
            } else if (id == fourcc("idx1")) {
                p_.legacyIndexPosition_ = data;
            }
            seekTo(end);
            budget -= padded(chunkSize) + 8;
        }
        return true;
    }

private:
    TAviParam& p_;
    QFile& f_;

    bool walkHeaderList(int64_t budget)
    {
        const int64_t listEnd = pos() + budget;
        while (budget > 7) {
            if (!readChunkHeader()) return false;
            const uint32_t chunkSize = size;
            if (budget < int64_t(chunkSize) + 8) return false;
            const int64_t data = pos();
            int64_t end = data + chunkSize;
            if (id == fourcc("avih")) {
                TAviMainHeader& h = p_.mainHeader_;
                h.size = std::min<uint32_t>(chunkSize, uint32_t(h.bytes.size()));
                read(h.bytes.data(), h.size);
            } else if (id == kList) {
                if (!readListType()) return false;
                if (listType == fourcc("strl")) {
                    if (p_.streams_.size() < kMaxStreams && !walkStreamList(size)) return false;
                    // A last chunk that ran past its stream list ended that list where the
                    // chunk ends: the header list goes on from there, if that is still in it.
                    if (pos() > listEnd) return false;
                    end = std::max(end, pos());
                } else if (listType == fourcc("odml")) {
                    if (!walkExtendedHeader(size)) return false;
                }
            }
            seekTo(end);
            budget -= padded(uint32_t(std::min<int64_t>(end - data, UINT32_MAX))) + 8;
        }
        return true;
    }

    // Walks the chunks of one stream list. A chunk larger than what is left of the list is
    // still read (its headers cut to their room) and ends the list, the cursor after it.
    bool walkStreamList(int64_t budget)
    {
        p_.streams_.emplace_back();
        const int index = int(p_.streams_.size()) - 1;
        while (budget >= 8) {
            if (!readChunkHeader()) break;
            const uint32_t chunkSize = size;
            const int64_t data = pos();
            TAvistream& s = p_.streams_[size_t(index)];
            if (id == fourcc("strh")) {
                s.headerSize = std::min<uint32_t>(chunkSize, uint32_t(s.header.size()));
                read(s.header.data(), s.headerSize);
                const uint32_t type = s.type();
                if (type == fourcc("auds") && p_.audioStreamIndex_ < 0) p_.audioStreamIndex_ = index;
                if ((type == fourcc("vids") || type == fourcc("iavs")) && p_.videoStreamIndex_ < 0)
                    p_.videoStreamIndex_ = index;
            } else if (id == fourcc("strf")) {
                s.formatChunkSize = chunkSize;
                s.formatSize = std::min<uint32_t>(chunkSize, uint32_t(s.format.size()));
                read(s.format.data(), s.formatSize);
            } else if (id == fourcc("indx")) {
                s.indexEntriesPosition = data + 24;
                read(s.indexHeader.data(), int64_t(s.indexHeader.size()));
                if (int64_t(chunkSize) + 8 < 96) return false;
            }
            seekTo(data + chunkSize);
            budget -= padded(chunkSize) + 8;
        }
        return budget < 8;
    }

    bool walkExtendedHeader(int64_t budget)
    {
        p_.hasExtendedHeader_ = true;
        while (budget > 7) {
            if (!readChunkHeader()) return false;
            const uint32_t chunkSize = size;
            if (budget < int64_t(chunkSize) + 8) return false;
            const int64_t end = pos() + chunkSize;
            if (id == fourcc("dmlh")) {
                TAviExtendedHeader& h = p_.extendedHeader_;
                h.size = std::min<uint32_t>(chunkSize, uint32_t(h.bytes.size()));
                read(h.bytes.data(), h.size);
            }
            seekTo(end);
            budget -= padded(chunkSize) + 8;
        }
        return true;
    }
};

TAviParam::TAviParam(const QString& path)
{
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return;
        Walker w(*this, file);
        int64_t remaining = file.size();
        while (remaining >= 8) {
            if (!w.readChunkHeader()) break;
            const uint32_t formSize = w.size;
            if (w.id != kRiff) break;
            const bool formCutShort = remaining < int64_t(formSize) + 8;
            remaining -= padded(formSize) + 8;
            const int64_t end = w.pos() + formSize;
            if (!w.readListType()) break;
            const uint32_t t = w.listType;
            if (std::toupper(int(t & 0xFF)) != 'A' || std::toupper(int((t >> 8) & 0xFF)) != 'V'
                || std::toupper(int((t >> 16) & 0xFF)) != 'I')
                break;
            if (formCutShort) {
                // A capture that stopped early: its headers are read as far as the file goes, so
                // that what is there can be told and read, but the form was not walked whole.
                cutShort_ = true;
                try {
                    w.walkForm(std::max<int64_t>(0, file.size() - w.pos()));
                } catch (const ReadError&) {
                }
                break;
            }
            bool walked = false;
            try {
                walked = w.walkForm(w.size);
            } catch (const ReadError&) {
                walked = false;
            }
            if (!walked) break;
            valid_ = true;
            wholeFileWalked_ = remaining == 0;
            w.seekTo(end);
        }
    } catch (...) {
        // A failure of the file itself leaves valid as it stands.
    }
    workOutIndexKind();
}

void TAviParam::workOutIndexKind()
{
    indexKind_ = 0;
    if (videoStreamIndex_ < 0 || size_t(videoStreamIndex_) >= streams_.size()) return;
    const TAvistream& v = streams_[size_t(videoStreamIndex_)];
    if (v.hasIndex()) {
        switch (v.indexType()) {
        case 0: indexKind_ = 0; break;
        case 1: indexKind_ = 1; break;
        default: indexKind_ = 4; break;
        }
    } else {
        indexKind_ = legacyIndexPosition_ != 0 ? 2 : 3;
    }
}

uint32_t TFriendlyAviParam::videoCodecCode() const
{
    const int i = videoStreamIndex();
    if (i < 0 || size_t(i) >= streams().size()) return 0;
    return streams()[size_t(i)].handler();
}

std::string TFriendlyAviParam::videoCodec() const
{
    if (videoStreamIndex() < 0) return std::string(4, ' ');
    return riff::fourccText(videoCodecCode());
}

} // namespace kalvio
