/*
 * Writes PCM audio to a WAV file whose header is written twice: with empty sizes at Start, then
 * with the real ones in Finish. The calls run Open, Start, Write as often as needed, then Close,
 * which calls Finish itself. The header size and the count of data bytes fully written decide
 * where the next write goes and where the file ends. A failing step leaves its message in m_error.
 */
#include "media/filters/wavdest.h"

#include <cstring>

namespace kalvio {

namespace {

// Low byte first on any processor, as RIFF requires; put32 builds on it, so 0x11223344 becomes 44
// 33 22 11.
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
    // Bits are rounded up to whole bytes per sample: 24-bit stereo gives 2 * 3 = 6 bytes per
    // frame, and at 48000 Hz 288000 bytes per second.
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
    // The 28 bytes are four tags and three size fields of four bytes each, around the format
    // block.
    const uint32_t headerSize = uint32_t(format.size()) + 28;
    std::vector<uint8_t> h;
    h.reserve(headerSize);
    putTag(h, "RIFF");
    // The RIFF size leaves out its own tag and size field: an 18-byte format and 1000 data bytes
    // give 1000 + 46 - 8 = 1038.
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
    m_error = message;
    return false;
}

bool Tdv_WaveDest::Open(const QString& path)
{
    // Must come before the resets below, because completing the previous file's header still needs
    // its format and counts.
    Close();
    m_error.clear();
    m_started = false;
    m_format.clear();
    m_headerSize = m_dataSize = 0;
    m_file.setFileName(path);
    // Unbuffered: a write that fails says why at once (a full disk, a file-size limit).
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return fail(QStringLiteral("Impossible de créer le fichier %1 : %2").arg(path, m_file.errorString()));
    return true;
}

bool Tdv_WaveDest::Start(const std::vector<uint8_t>& format)
{
    if (!m_file.isOpen()) return fail(QStringLiteral("Le fichier WAV n'est pas ouvert"));
    m_format = format;
    // Must equal the length BuildHeader produces: the audio starts here, and Finish writes the
    // final header over the first one.
    m_headerSize = uint32_t(format.size()) + 28;
    m_dataSize = 0;
    m_started = true;
    // A header with empty sizes first: the file is a valid (empty) WAV from the start.
    const std::vector<uint8_t> header = BuildHeader(m_format, 0);
    if (!m_file.resize(0) || !m_file.seek(0) || !writeAll(m_file, header.data(), header.size()))
        return fail(QStringLiteral("Erreur d'écriture du fichier %1 : %2").arg(m_file.fileName(), m_file.errorString()));
    return true;
}

Tdv_WaveDest::TWrite Tdv_WaveDest::Write(const uint8_t* data, size_t size)
{
    if (!m_started || !m_file.isOpen()) {
        fail(QStringLiteral("Le fichier WAV n'est pas ouvert"));
        return TWrite::Failed;
    }
    // The limit covers the header too, and a block that does not fit is refused whole. With a
    // limit of 1000, a 46-byte header and 900 bytes of data, 54 more are accepted and 55 are not.
    // The sum is made in 64 bits so that it cannot wrap near 4 GB.
    if (uint64_t(m_headerSize) + m_dataSize + size > m_limit) {
        fail(QStringLiteral("Le fichier %1 atteint la taille maximale d'un fichier WAV (4 Go) : l'extraction s'arrête là")
                 .arg(m_file.fileName()));
        return TWrite::TooLarge;
    }
    // A failed write can leave the position past the counted data; going back makes the next block
    // overwrite those bytes.
    const qint64 at = qint64(m_headerSize) + m_dataSize;
    if (m_file.pos() != at && !m_file.seek(at)) {
        fail(QStringLiteral("Erreur d'écriture du fichier %1 : %2").arg(m_file.fileName(), m_file.errorString()));
        return TWrite::Failed;
    }
    if (!writeAll(m_file, data, size)) {
        fail(QStringLiteral("Erreur d'écriture du fichier %1 : %2").arg(m_file.fileName(), m_file.errorString()));
        return TWrite::Failed;
    }
    // Counted only once the whole block is written, so the header never claims part of a failed
    // one.
    m_dataSize += uint32_t(size);
    return TWrite::Ok;
}

// Can be called repeatedly, and does nothing before Start or after Close. The last seek returns to
// the end of the data, so Write can continue after it.
bool Tdv_WaveDest::Finish()
{
    if (!m_started || !m_file.isOpen()) return true;
    const std::vector<uint8_t> header = BuildHeader(m_format, m_dataSize);
    const qint64 end = qint64(m_headerSize) + m_dataSize;
    // Bytes of a failed write past the counted data are cut off.
    const bool ok = m_file.flush() && m_file.resize(end) && m_file.seek(0)
        && writeAll(m_file, header.data(), header.size())
        && m_file.flush() && m_file.seek(end);
    if (!ok)
        return fail(
            QStringLiteral("Erreur d'écriture de l'en-tête du fichier %1 : %2").arg(m_file.fileName(), m_file.errorString()));
    return true;
}

// The file is closed even if the header could not be written; the result is kept for the caller,
// and the message was already stored by Finish while the file's error text was available.
bool Tdv_WaveDest::Close()
{
    if (!m_file.isOpen()) return true;
    const bool ok = Finish();
    m_file.close();
    m_started = false;
    return ok;
}

} // namespace kalvio
