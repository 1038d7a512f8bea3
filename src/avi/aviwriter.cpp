/*
 * Writes a DV AVI file that carries both the legacy "idx1" index and the OpenDML indexes. open()
 * writes a header whose variable fields are still zero and keeps a copy in memory;
 * writeVideoFrame() and writeAudio() then append chunks and note each one's position and size per
 * stream. When a form nears the size limit, closeRiff() turns those notes into indexes and
 * startRiff() opens the next form. finish() closes the last form, fills in the header copy and
 * writes it back over the start of the file. The first failure is latched, and further chunk
 * writes are refused from then on.
 */
#include "avi/aviwriter.h"

#include <cerrno>
#include <cstring>

#include <QFile>

#include "avi/riff.h"
#include "dv/dvcodes.h"

namespace kalvio {

using namespace riff;

namespace {

constexpr int SUPER_INDEX_ENTRIES = 256; // each entry covers one RIFF form of up to riffLimit bytes
// Reserved in full for each stream when the file is opened, because the header cannot grow once
// frames follow it: 24 + 16 * 256 = 4120 bytes.
constexpr size_t SUPER_INDEX_SIZE = 24 + 16 * SUPER_INDEX_ENTRIES;
constexpr uint32_t AVIF_HASINDEX = 0x10, AVIF_ISINTERLEAVED = 0x100, AVIF_TRUSTCKTYPE = 0x800;
constexpr uint32_t AVIIF_KEYFRAME = 0x10;

// Little in-memory RIFF builder for the header part of the file.
struct Builder {
    std::vector<uint8_t> b;
    size_t tag(const char* id)
    {
        b.insert(b.end(), id, id + 4);
        return b.size() - 4;
    }
    void u32(uint32_t v)
    {
        uint8_t t[4];
        put32(t, v);
        b.insert(b.end(), t, t + 4);
    }
    // Returns the offset of the list's tag, which endList() needs. The size stays 0 until then;
    // the RIFF and "movi" lists are never ended here, closeRiff() patches their sizes in the file.
    size_t beginList(const char* id, const char* type)
    {
        const size_t at = tag(id);
        u32(0);
        tag(type);
        return at;
    }
    // Counts everything after the size field up to the current end of the buffer, so it must be
    // called before anything is appended behind the list. A list holding only its type is 12 bytes
    // long and gets size 4.
    void endList(size_t at) { put32(b.data() + at + 4, uint32_t(b.size() - at - 8)); }
    // A chunk of `size` zero bytes; returns the offset of its data.
    size_t chunk(const char* id, size_t size)
    {
        tag(id);
        u32(uint32_t(size));
        const size_t data = b.size();
        // The pad byte keeps the next chunk on an even offset but is not part of the declared
        // size: size 5 takes 8 + 6 bytes and declares 5. An offset is returned, not a pointer,
        // since later appends may move the buffer.
        b.resize(b.size() + size + (size & 1), 0);
        return data;
    }
};

// Two decimal digits, so stream must be in 0..99: stream 1 with "wb" gives "01wb".
std::string chunkName(int stream, const char* suffix)
{
    std::string s = "00";
    s[0] = char('0' + stream / 10);
    s[1] = char('0' + stream % 10);
    return s + suffix;
}

uint32_t id32(const std::string& s) { return le32(reinterpret_cast<const uint8_t*>(s.data())); }

// Skips the pack's leading id byte and keeps the four data bytes after it.
uint32_t packWord(const uint8_t* pack) { return le32(pack + 1); }

// What the last failed call said (errno), for the cause of an error.
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

// Builds the 32-byte format block of a type 1 stream: two words for each audio block, then two for
// video, the last 8 bytes staying zero. A pack that is not found leaves its word zero.
void MakeDVInfo(const uint8_t* frame, size_t size, uint8_t out[32])
{
    std::memset(out, 0, 32);
    const int n = DVSequenceCount(size);
    if (n == 0) return;
    uint8_t block[DV_BLOCK_SIZE], pack[5];
    // Audio packs of the first channel block sit in the first half of the sequences, those of
    // the second channel block in the second half.
    const int half = n / 2;
    const uint8_t* second = frame + size_t(half) * DV_SEQUENCE_SIZE;
    // The block starts with a 3-byte identifier, so its pack begins at offset 3.
    if (FindAudioBlock(frame, DV_PACK_AAUX_SOURCE, half, block)) put32(out + 0, packWord(block + 3));
    if (FindAudioBlock(frame, DV_PACK_AAUX_SOURCE_CONTROL, half, block)) put32(out + 4, packWord(block + 3));
    if (FindAudioBlock(second, DV_PACK_AAUX_SOURCE, n - half, block)) put32(out + 8, packWord(block + 3));
    if (FindAudioBlock(second, DV_PACK_AAUX_SOURCE_CONTROL, n - half, block)) put32(out + 12, packWord(block + 3));
    if (FindPack(frame, DV_PACK_VAUX_SOURCE, n, pack)) put32(out + 16, packWord(pack));
    if (FindPack(frame, DV_PACK_VAUX_SOURCE_CONTROL, n, pack)) put32(out + 20, packWord(pack));
}

// The result of finish() is lost here; a caller that must know whether the file is complete has to
// call finish() itself.
TAviWriter::~TAviWriter() { finish(); }

// Keeps only the first message, so follow-up errors do not hide the original cause. It returns
// false so that callers can fail in one statement.
bool TAviWriter::fail(const QString& message)
{
    if (!failed_) error_ = message;
    failed_ = true;
    return false;
}

int64_t TAviWriter::tell() { return int64_t(ftello(file_)); }

bool TAviWriter::writeBytes(const void* data, size_t size)
{
    if (size && std::fwrite(data, 1, size, file_) != size)
        return fail(QStringLiteral("Erreur d'écriture du fichier AVI (disque plein ?) : %1").arg(errnoText()));
    return true;
}

// Overwrites bytes already written, then returns to the previous position, because the chunk
// writers append wherever the file position stands.
bool TAviWriter::putAt(int64_t pos, const void* data, size_t size)
{
    const int64_t here = tell();
    if (fseeko(file_, pos, SEEK_SET) != 0 || !writeBytes(data, size) || fseeko(file_, here, SEEK_SET) != 0)
        return fail(QStringLiteral("Erreur d'écriture du fichier AVI : %1").arg(errnoText()));
    return true;
}

bool TAviWriter::open(const QString& path, const AviWriterOptions& options)
{
    if (file_) return fail(QStringLiteral("Fichier AVI déjà ouvert"));
    opt_ = options;
    error_.clear();
    failed_ = false;
    if (opt_.dvType != 1 && opt_.dvType != 2) return fail(QStringLiteral("Type DV inconnu"));
    // In type 1 the sound travels inside the DV frames, so requested audio streams are dropped and
    // only stream 0 exists.
    if (opt_.dvType == 1) opt_.audio.clear();
    if (opt_.dvType == 2 && (opt_.audio.size() > 2)) return fail(QStringLiteral("Au plus deux flux audio"));
    for (const auto& a : opt_.audio)
        if (a.sampleRate == 0 || a.channels == 0 || (a.bitsPerSample != 8 && a.bitsPerSample != 16))
            return fail(QStringLiteral("Format audio non pris en charge"));
    if (opt_.riffLimit < (1u << 20)) opt_.riffLimit = 1u << 20;

    file_ = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file_) return fail(QStringLiteral("Impossible de créer le fichier %1 : %2").arg(path, errnoText()));
    // Has to come before any other operation on the file, or the buffer size may not be applied.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);

    frameSize_ = opt_.pal ? DV_FRAME_SIZE_625 : DV_FRAME_SIZE_525;
    streams_.clear();
    // Stream 0 is the video; audio format i belongs to stream i + 1, a shift the other methods
    // rely on.
    streams_.resize(1 + opt_.audio.size());
    streams_[0].chunkId = id32(opt_.dvType == 1 ? "00__" : "00dc");
    for (size_t i = 0; i < opt_.audio.size(); ++i) {
        streams_[i + 1].chunkId = id32(chunkName(int(i + 1), "wb"));
        streams_[i + 1].blockAlign = uint32_t(opt_.audio[i].channels * (opt_.audio[i].bitsPerSample / 8));
    }
    frames_ = firstRiffFrames_ = 0;
    firstRiff_ = true;
    dvInfoDone_ = false;
    std::memset(dvInfo_, 0, sizeof dvInfo_);
    idx1_.clear();

    // Headers: RIFF AVI { hdrl { avih, strl…, odml }, INFO, movi { … } }, filled in by finish().
    Builder h;
    h.beginList("RIFF", "AVI ");
    const size_t hdrl = h.beginList("LIST", "hdrl");
    const size_t avih = h.chunk("avih", 56);
    // The buffer is written at file offset 0, so the positions stored here serve both as offsets
    // into headerBytes_ and as file offsets.
    for (size_t s = 0; s < streams_.size(); ++s) {
        const size_t strl = h.beginList("LIST", "strl");
        streams_[s].strhPos = int64_t(h.chunk("strh", 56));
        const size_t strfSize = s > 0 ? 18 : (opt_.dvType == 1 ? 32 : 40);
        streams_[s].strfPos = int64_t(h.chunk("strf", strfSize));
        streams_[s].indxPos = int64_t(h.chunk("indx", SUPER_INDEX_SIZE));
        h.endList(strl);
    }
    const size_t odml = h.beginList("LIST", "odml");
    dmlhPos_ = int64_t(h.chunk("dmlh", 248));
    h.endList(odml);
    h.endList(hdrl);
    if (!opt_.info.empty()) {
        const size_t info = h.beginList("LIST", "INFO");
        for (const auto& [id, text] : opt_.info) {
            // The builder copies exactly four bytes of the id, so an entry with any other length
            // is left out.
            if (id.size() != 4) continue;
            // The extra byte stays zero and terminates the text.
            const size_t at = h.chunk(id.c_str(), text.size() + 1);
            std::memcpy(h.b.data() + at, text.data(), text.size());
        }
        h.endList(info);
    }
    avihPos_ = int64_t(avih);
    riffPos_ = 0;
    // Points at the "LIST" tag: the size field is at +4, the list type at +8 and the first chunk
    // at +12.
    moviPos_ = firstMoviPos_ = int64_t(h.b.size());
    h.beginList("LIST", "movi");
    if (!writeBytes(h.b.data(), h.b.size())) return false;
    headerBytes_ = std::move(h.b);
    return true;
}

bool TAviWriter::writeChunk(int stream, const uint8_t* data, size_t size)
{
    Stream& st = streams_[size_t(stream)];
    const int64_t headerPos = tell();
    uint8_t head[8];
    put32(head, st.chunkId);
    put32(head + 4, uint32_t(size));
    static const uint8_t pad = 0;
    if (!writeBytes(head, 8) || !writeBytes(data, size) || ((size & 1) && !writeBytes(&pad, 1))) return false;
    // OpenDML entries point at the chunk's data, past its 8-byte header, while the "idx1" entry
    // below points at the header itself.
    st.riffEntries.push_back({uint64_t(headerPos + 8), uint32_t(size)});
    if (size > st.maxChunk) st.maxChunk = uint32_t(size);
    // The offset is relative to the "movi" list type, so the first chunk, at moviPos_ + 12, gets
    // 4. Only the first form is listed. Each DV frame decodes on its own, hence the key frame flag
    // on all of them.
    if (firstRiff_) idx1_.push_back({st.chunkId, AVIIF_KEYFRAME, uint32_t(headerPos - (moviPos_ + 8)), uint32_t(size)});
    return true;
}

bool TAviWriter::writeVideoFrame(const uint8_t* frame, size_t size)
{
    if (!file_ || failed_) return false;
    if (size != frameSize_) return fail(QStringLiteral("Taille de trame DV inattendue: %1 octets").arg(size));
    if (!dvInfoDone_) {
        MakeDVInfo(frame, size, dvInfo_);
        dvInfoDone_ = true;
    }
    // Room still needed in this form: the frame, the indexes written at its end, and the audio
    // of a frame.
    uint64_t indexes = 64 * 1024 + (firstRiff_ ? 16 * idx1_.size() : 0);
    for (const auto& s : streams_) indexes += 8 * s.riffEntries.size() + s.maxChunk + 8;
    const uint64_t used = uint64_t(tell() - riffPos_);
    // A form without a frame always accepts one, so a small limit cannot produce a run of empty
    // forms.
    if (!streams_[0].riffEntries.empty() && used + size + 8 + indexes > opt_.riffLimit) {
        // Closing this form adds one super index entry and the next form will need another. With
        // 254 entries the new form ends up as the 256th and fits; with 255 it would not.
        if (streams_[0].superEntries.size() + 1 >= size_t(SUPER_INDEX_ENTRIES))
            return fail(QStringLiteral("Fichier AVI trop grand"));
        if (!closeRiff() || !startRiff()) return false;
    }
    if (!writeChunk(0, frame, size)) return false;
    ++frames_;
    ++streams_[0].length;
    ++streams_[0].riffDuration;
    if (firstRiff_) ++firstRiffFrames_;
    return true;
}

bool TAviWriter::writeAudio(int stream, const uint8_t* data, size_t size)
{
    if (!file_ || failed_) return false;
    if (stream < 0 || size_t(stream) >= opt_.audio.size()) return fail(QStringLiteral("Flux audio inconnu"));
    Stream& st = streams_[size_t(stream) + 1];
    if (!writeChunk(stream + 1, data, size)) return false;
    // Counts sample frames across all channels: 7680 bytes of 16-bit stereo, 4 bytes each, are
    // 1920. A trailing partial one is not counted, so chunks should be whole multiples of
    // blockAlign.
    const uint32_t samples = uint32_t(size / st.blockAlign);
    st.length += samples;
    st.riffDuration += samples;
    return true;
}

// Writes one "ix##" chunk per stream at the end of the "movi" list and records it for the super
// index. A stream with no chunk in this form gets neither.
bool TAviWriter::writeStandardIndexes()
{
    for (size_t s = 0; s < streams_.size(); ++s) {
        Stream& st = streams_[s];
        if (st.riffEntries.empty()) continue;
        const uint64_t base = uint64_t(moviPos_);
        const size_t n = st.riffEntries.size();
        std::vector<uint8_t> ix(8 + 24 + 8 * n, 0);
        std::memcpy(ix.data(), chunkName(int(s), "").insert(0, "ix").c_str(), 4);
        put32(ix.data() + 4, uint32_t(ix.size() - 8));
        uint8_t* h = ix.data() + 8;
        put16(h, 2); // longs per entry
        h[2] = 0;    // sub type
        h[3] = 1;    // index of chunks
        put32(h + 4, uint32_t(n));
        put32(h + 8, st.chunkId);
        put64(h + 12, base);
        for (size_t i = 0; i < n; ++i) {
            // Relative to the "movi" list tag so that it fits 32 bits even late in a huge file;
            // the first chunk's data gives 20.
            put32(h + 24 + 8 * i, uint32_t(st.riffEntries[i].pos - base));
            put32(h + 28 + 8 * i, st.riffEntries[i].size);
        }
        const int64_t at = tell();
        if (!writeBytes(ix.data(), ix.size())) return false;
        // The super index counts the whole chunk with its header: 100 entries make 832 bytes here,
        // against 824 in the chunk's own size field. The duration is in frames for video and in
        // samples for audio, for this form alone, hence the reset below.
        st.superEntries.push_back({uint64_t(at), uint32_t(ix.size()), st.riffDuration});
        st.riffEntries.clear();
        st.riffDuration = 0;
    }
    return true;
}

// The order matters: the standard indexes belong inside "movi", so its size is taken after them;
// "idx1" lies outside "movi" but inside the form, so the form's size comes last.
bool TAviWriter::closeRiff()
{
    if (!writeStandardIndexes()) return false;
    uint8_t size[4];
    put32(size, uint32_t(tell() - moviPos_ - 8));
    if (!putAt(moviPos_ + 4, size, 4)) return false;
    if (firstRiff_) {
        std::vector<uint8_t> idx(8 + 16 * idx1_.size());
        std::memcpy(idx.data(), "idx1", 4);
        put32(idx.data() + 4, uint32_t(16 * idx1_.size()));
        for (size_t i = 0; i < idx1_.size(); ++i) {
            uint8_t* e = idx.data() + 8 + 16 * i;
            put32(e, idx1_[i].chunkId);
            put32(e + 4, idx1_[i].flags);
            put32(e + 8, idx1_[i].offset);
            put32(e + 12, idx1_[i].size);
        }
        if (!writeBytes(idx.data(), idx.size())) return false;
        idx1_.clear();
        idx1_.shrink_to_fit();
    }
    put32(size, uint32_t(tell() - riffPos_ - 8));
    if (!putAt(riffPos_ + 4, size, 4)) return false;
    firstRiff_ = false;
    return true;
}

bool TAviWriter::startRiff()
{
    riffPos_ = tell();
    // The RIFF tag, its size and the form type take 12 bytes before the "movi" list.
    moviPos_ = riffPos_ + 12;
    Builder h;
    h.beginList("RIFF", "AVIX");
    h.beginList("LIST", "movi");
    return writeBytes(h.b.data(), h.b.size());
}

// Fills the in-memory header from the final totals; the last form must be closed first, since that
// adds its super index entries.
bool TAviWriter::patchHeaders()
{
    const bool pal = opt_.pal;
    const uint32_t scale = pal ? 1 : 1001, rate = pal ? 25 : 30000;
    const uint32_t width = 720, height = pal ? 576 : 480;
    std::vector<uint8_t>& h = headerBytes_;

    uint8_t* avih = h.data() + avihPos_;
    // Microseconds per frame: 1000000 / 25 = 40000, and 1000000 * 1001 / 30000 = 33366.67, rounded
    // up.
    put32(avih + 0, pal ? 40000 : 33367);
    uint32_t bytesPerFrame = frameSize_;
    for (size_t i = 0; i < opt_.audio.size(); ++i) bytesPerFrame += streams_[i + 1].maxChunk;
    // The product needs 64 bits: 150000 bytes times 30000 is 4.5 billion, beyond a 32-bit value.
    put32(avih + 4, uint32_t(uint64_t(bytesPerFrame) * rate / scale));
    put32(avih + 12, AVIF_HASINDEX | AVIF_ISINTERLEAVED | AVIF_TRUSTCKTYPE);
    // The main header counts the first form only; the total over all forms goes into "dmlh" below.
    put32(avih + 16, firstRiffFrames_);
    put32(avih + 24, uint32_t(streams_.size()));
    put32(avih + 28, bytesPerFrame + 1024);
    put32(avih + 32, width);
    put32(avih + 36, height);

    for (size_t s = 0; s < streams_.size(); ++s) {
        Stream& st = streams_[s];
        uint8_t* strh = h.data() + st.strhPos;
        uint8_t* strf = h.data() + st.strfPos;
        if (s == 0) {
            std::memcpy(strh, opt_.dvType == 1 ? "iavs" : "vids", 4);
            std::memcpy(strh + 4, "dvsd", 4);
            put32(strh + 20, scale);
            put32(strh + 24, rate);
            put32(strh + 36, frameSize_);
            put32(strh + 40, 0xFFFFFFFF);
            put16(strh + 52, uint16_t(width));
            put16(strh + 54, uint16_t(height));
            if (opt_.dvType == 1) {
                std::memcpy(strf, dvInfo_, 32);
            } else {
                put32(strf + 0, 40);
                put32(strf + 4, width);
                put32(strf + 8, height);
                put16(strf + 12, 1);
                put16(strf + 14, 24);
                std::memcpy(strf + 16, "dvsd", 4);
                put32(strf + 20, frameSize_);
            }
        } else {
            const AviAudioFormat& a = opt_.audio[s - 1];
            std::memcpy(strh, "auds", 4);
            put32(strh + 20, 1);
            put32(strh + 24, a.sampleRate);
            put32(strh + 36, st.maxChunk);
            put32(strh + 40, 0xFFFFFFFF);
            // A nonzero sample size marks fixed-size samples, so the length is in samples; for
            // video it stays 0 and each frame is a chunk of its own.
            put32(strh + 44, st.blockAlign);
            put16(strf + 0, 1); // PCM
            put16(strf + 2, a.channels);
            put32(strf + 4, a.sampleRate);
            put32(strf + 8, a.sampleRate * st.blockAlign);
            put16(strf + 12, uint16_t(st.blockAlign));
            put16(strf + 14, a.bitsPerSample);
        }
        put32(strh + 32, st.length);

        uint8_t* indx = h.data() + st.indxPos;
        // Four 32-bit words per entry: a 64-bit offset, the size and the duration.
        put16(indx, 4);
        indx[2] = 0;
        indx[3] = 0; // index of indexes
        put32(indx + 4, uint32_t(st.superEntries.size()));
        put32(indx + 8, st.chunkId);
        for (size_t i = 0; i < st.superEntries.size(); ++i) {
            uint8_t* e = indx + 24 + 16 * i;
            put64(e, st.superEntries[i].offset);
            put32(e + 8, st.superEntries[i].size);
            put32(e + 12, st.superEntries[i].duration);
        }
    }
    put32(h.data() + dmlhPos_, frames_);
    // Everything between the RIFF form type and the first movi list, rewritten at once.
    return putAt(12, h.data() + 12, size_t(firstMoviPos_ - 12));
}

// An earlier failure does not stop the attempt to write indexes and headers, but the result is
// then false. Once the file is closed, further calls only report whether anything failed.
bool TAviWriter::finish()
{
    if (!file_) return !failed_;
    bool ok = closeRiff() && patchHeaders();
    // Buffered data may reach the disk only now, so a full disk can first show up here or in the
    // close below.
    if (std::fflush(file_) != 0 || std::ferror(file_))
        ok = fail(QStringLiteral("Erreur d'écriture du fichier AVI : %1").arg(errnoText()));
    if (std::fclose(file_) != 0) ok = fail(QStringLiteral("Erreur d'écriture du fichier AVI : %1").arg(errnoText()));
    // Cleared even if closing failed, as the handle must not be used again; this also lets open()
    // start another file.
    file_ = nullptr;
    streams_.clear();
    idx1_.clear();
    return ok && !failed_;
}

} // namespace kalvio
