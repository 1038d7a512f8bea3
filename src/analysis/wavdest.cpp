/*
 * Writes a WAV file whose data size is known only at the end. Open creates the file, Start writes
 * a header with zero sizes, Write appends data and counts it, and Finish rewrites the header with
 * the real count; Close runs Finish first. The count in dataSize_, not the file's length, decides
 * where the next block goes and where the file is cut. Failures leave their message in error_.
 */
#include "analysis/wavdest.h"

#include <cstring>

namespace kalvio {

namespace {

// Low byte first, as RIFF requires, whatever the machine's own byte order: 0x1234 is stored as 34
// 12.
void put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

void put32(std::vector<uint8_t>& v, uint32_t x)
{
    put16(v, uint16_t(x));
    put16(v, uint16_t(x >> 16));
}

void putTag(std::vector<uint8_t>& v, const char* tag) { v.insert(v.end(), tag, tag + 4); }

// Writes all the bytes: a short write is followed by another for the rest, which then fails and
// tells why (the file's error string).
bool writeAll(QFile& file, const uint8_t* data, size_t size)
{
    qint64 done = 0;
    while (done < qint64(size)) {
        const qint64 written = file.write(reinterpret_cast<const char*>(data) + done, qint64(size) - done);
        if (written <= 0) return false;
        done += written;
    }
    return true;
}

} // namespace

Tdv_WaveDest::~Tdv_WaveDest() { Close(); }

std::vector<uint8_t> Tdv_WaveDest::PcmFormat(uint16_t channels, uint32_t sampleRate, uint16_t bitsPerSample)
{
    // Bits are rounded up to whole bytes: 2 channels of 12 bits give 2 × 2 = 4 bytes per block,
    // hence 192000 bytes per second at 48000 Hz.
    const uint16_t blockAlign = uint16_t(channels * ((bitsPerSample + 7) / 8));
    std::vector<uint8_t> f;
    put16(f, 1); // integer PCM
    put16(f, channels);
    put32(f, sampleRate);
    put32(f, sampleRate * blockAlign);
    put16(f, blockAlign);
    put16(f, bitsPerSample);
    put16(f, 0); // no extra bytes
    return f;
}

std::vector<uint8_t> Tdv_WaveDest::BuildHeader(const std::vector<uint8_t>& format, uint32_t dataSize)
{
    // 28 is 12 bytes for RIFF, size and WAVE, plus 8 for each of the two chunk heads. An 18-byte
    // format gives 46; the RIFF size leaves out its own first 8 bytes, so it is dataSize + 38.
    const uint32_t headerSize = uint32_t(format.size()) + 28;
    std::vector<uint8_t> h;
    h.reserve(headerSize);
    putTag(h, "RIFF");
    put32(h, dataSize + headerSize - 8);
    putTag(h, "WAVE");
    putTag(h, "fmt ");
    put32(h, uint32_t(format.size()));
    h.insert(h.end(), format.begin(), format.end());
    putTag(h, "data");
    put32(h, dataSize);
    return h;
}

bool Tdv_WaveDest::fail(const QString& message)
{
    error_ = message;
    return false;
}

bool Tdv_WaveDest::Open(const QString& path)
{
    Close();
    error_.clear();
    started_ = false;
    format_.clear();
    headerSize_ = dataSize_ = 0;
    file_.setFileName(path);
    // Unbuffered: a write that fails says why at once (a full disk, a file-size limit).
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return fail(QStringLiteral("Impossible de créer le fichier %1 : %2").arg(path, file_.errorString()));
    return true;
}

bool Tdv_WaveDest::Start(const std::vector<uint8_t>& format)
{
    if (!file_.isOpen()) return fail(QStringLiteral("Le fichier WAV n'est pas ouvert"));
    format_ = format;
    headerSize_ = uint32_t(format.size()) + 28;
    dataSize_ = 0;
    started_ = true;
    // A header with empty sizes first: the file is a valid (empty) WAV from the start.
    const std::vector<uint8_t> header = BuildHeader(format_, 0);
    if (!file_.resize(0) || !file_.seek(0) || !writeAll(file_, header.data(), header.size()))
        return fail(QStringLiteral("Erreur d'écriture du fichier %1 : %2").arg(file_.fileName(), file_.errorString()));
    return true;
}

Tdv_WaveDest::TWrite Tdv_WaveDest::Write(const uint8_t* data, size_t size)
{
    if (!started_ || !file_.isOpen()) {
        fail(QStringLiteral("Le fichier WAV n'est pas ouvert"));
        return TWrite::Failed;
    }
    // Summed in 64 bits, since a 32-bit sum could wrap and pass the test. A block that does not
    // fit is refused whole, so the data already counted stays intact.
    if (uint64_t(headerSize_) + dataSize_ + size > limit_) {
        fail(QStringLiteral(
                 "Le fichier %1 atteint la taille maximale d'un fichier WAV (4 Go) : l'extraction s'arrête là")
                 .arg(file_.fileName()));
        return TWrite::TooLarge;
    }
    const qint64 at = qint64(headerSize_) + dataSize_;
    // After a partly failed write the position lies beyond the counted data; seeking back lets the
    // next block overwrite the leftover.
    if (file_.pos() != at && !file_.seek(at)) {
        fail(QStringLiteral("Erreur d'écriture du fichier %1 : %2").arg(file_.fileName(), file_.errorString()));
        return TWrite::Failed;
    }
    if (!writeAll(file_, data, size)) {
        fail(QStringLiteral("Erreur d'écriture du fichier %1 : %2").arg(file_.fileName(), file_.errorString()));
        return TWrite::Failed;
    }
    dataSize_ += uint32_t(size);
    return TWrite::Ok;
}

bool Tdv_WaveDest::Finish()
{
    // Without a Start there is no header to complete, which counts as success.
    if (!started_ || !file_.isOpen()) return true;
    const std::vector<uint8_t> header = BuildHeader(format_, dataSize_);
    const qint64 end = qint64(headerSize_) + dataSize_;
    // Bytes of a failed write past the counted data are cut off.
    const bool ok = file_.flush() && file_.resize(end) && file_.seek(0) && writeAll(file_, header.data(), header.size())
                    && file_.flush() && file_.seek(end);
    if (!ok)
        return fail(QStringLiteral("Erreur d'écriture de l'en-tête du fichier %1 : %2")
                        .arg(file_.fileName(), file_.errorString()));
    return true;
}

bool Tdv_WaveDest::Close()
{
    if (!file_.isOpen()) return true;
    // The file is closed even when the header could not be completed; the result and error_ still
    // report it.
    const bool ok = Finish();
    file_.close();
    started_ = false;
    return ok;
}

} // namespace kalvio
