#include "avi/avipatch.h"

#include "avi/riff.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <unistd.h>

namespace kalvio {

using riff::fourcc;
using riff::le32;

namespace {

// Real AVI files nest lists three or four deep; deeper lists are skipped whole so that a
// hostile chain of nested lists cannot exhaust the stack.
constexpr int kMaxListDepth = 32;

class Locator {
public:
    Locator(QFile& file, const TAviProgress& onProgress) : f_(file), fileSize_(file.size()), onProgress_(onProgress) {}

    TAviFieldPositions run()
    {
        while (!stop_ && f_.pos() < fileSize_) {
            if (walk(0) == 8) break;
        }
        return found_;
    }

private:
    enum class State { Other, Video, Audio, Interleaved };

    QFile& f_;
    const int64_t fileSize_;
    const TAviProgress& onProgress_;
    TAviFieldPositions found_;
    State state_ = State::Other;
    bool stop_ = false; // a read came up short: the whole walk ends

    bool readExact(uint8_t* dst, int64_t n)
    {
        if (f_.read(reinterpret_cast<char*>(dst), n) == n) return true;
        stop_ = true;
        return false;
    }

    // Walks one chunk and answers the bytes it takes (header, data and pad byte, cut to the
    // file). At depth 0 a chunk other than RIFF answers 8, which ends the walk.
    int64_t walk(int depth)
    {
        if (onProgress_) onProgress_();
        uint8_t h[8];
        if (!readExact(h, 8)) return 0;
        const uint32_t id = le32(h);
        const uint32_t declared = le32(h + 4);
        if (depth == 0 && id != fourcc("RIFF")) return 8;

        const int64_t data = f_.pos();
        const int64_t left = std::max<int64_t>(0, fileSize_ - data);
        const int64_t size = std::min<int64_t>(int64_t(declared) + (declared & 1), left);
        const int64_t inside = std::min<int64_t>(declared, left); // bytes that really belong to it
        const int64_t end = data + size;

        if (id == fourcc("RIFF") || id == fourcc("LIST")) {
            walkList(depth, size);
        } else if (id == fourcc("strh")) {
            readStreamHeader(data, inside);
        } else if (id == fourcc("strf") && state_ == State::Video) {
            if (inside >= 20) found_.compressionPosition = data + 16;
        }
        // "avih", the rest of "strf", "indx", "ix##", "idx1" and every other chunk: nothing
        // that is patched lives there, they are passed over.
        if (!stop_ && f_.pos() < end && !f_.seek(end)) stop_ = true;
        return size + 8;
    }

    void walkList(int depth, int64_t size)
    {
        if (size < 4) return;
        uint8_t t[4];
        if (!readExact(t, 4)) return;
        if (le32(t) == fourcc("movi") || depth + 1 > kMaxListDepth) return;
        int64_t remaining = size - 4;
        while (!stop_ && remaining >= 8) {
            const int64_t n = walk(depth + 1);
            if (stop_ || n > remaining) break;
            remaining -= n;
        }
    }

    void readStreamHeader(int64_t data, int64_t inside)
    {
        uint8_t sh[56] = {};
        const int64_t n = std::min<int64_t>(inside, 56);
        if (!readExact(sh, n)) return;
        const uint32_t type = le32(sh);
        if (n < 4) {
            state_ = State::Other;
        } else if (type == fourcc("vids") || type == fourcc("iavs")) {
            state_ = type == fourcc("vids") ? State::Video : State::Interleaved;
            // A new video stream: all of its fields replace those of an earlier one.
            found_.codecPosition = inside >= 8 ? data + 4 : -1;
            found_.scalePosition = inside >= 28 ? data + 20 : -1;
            found_.compressionPosition = -1;
        } else if (type == fourcc("auds")) {
            state_ = State::Audio;
        } else {
            state_ = State::Other;
        }
    }
};

// The header fields a patch writes never lie further apart than this in a file that holds them
// in one stream list; farther apart, each is written on its own.
constexpr int64_t kMaxPatchSpan = 1 << 20;

// Writes `n` bytes at `pos` with one pwrite (another only for what a short write left); false
// with the reason in `why`.
bool writeAt(QFile& f, int64_t pos, const uint8_t* bytes, int64_t n, QString& why)
{
    const int fd = f.handle();
    int64_t done = 0;
    while (done < n) {
        const ssize_t w = pwrite(fd, bytes + done, size_t(n - done), off_t(pos + done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            why = w < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("rien n'a été écrit");
            return false;
        }
        done += w;
    }
    return true;
}

bool readAt(QFile& f, int64_t pos, uint8_t* bytes, int64_t n, QString& why)
{
    const int fd = f.handle();
    int64_t done = 0;
    while (done < n) {
        const ssize_t r = pread(fd, bytes + done, size_t(n - done), off_t(pos + done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            why = r < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("fin de fichier inattendue");
            return false;
        }
        done += r;
    }
    return true;
}

thread_local QString t_lastError;

bool failWith(const QString& why)
{
    t_lastError = why;
    return false;
}

constexpr QIODevice::OpenMode kPatchMode = QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered;

} // namespace

TAviFieldPositions LocateAviFields(const QString& path, const TAviProgress& onProgress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return Locator(file, onProgress).run();
}

uint32_t ReadAviCodec(const QString& path, const TAviProgress& onProgress)
{
    const TAviFieldPositions p = LocateAviFields(path, onProgress);
    if (p.codecPosition < 0) return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(p.codecPosition)) return 0;
    uint8_t b[4];
    if (file.read(reinterpret_cast<char*>(b), 4) != 4) return 0;
    return le32(b);
}

QString AviPatchLastError() { return t_lastError; }

bool WriteAviCodec(const QString& path, uint32_t code, const TAviProgress& onProgress)
{
    try {
        const TAviFieldPositions p = LocateAviFields(path, onProgress);
        QFile file(path);
        if (!file.open(kPatchMode))
            return failWith(
                QStringLiteral("%1 ne peut pas être ouvert en écriture : %2").arg(path, file.errorString()));
        uint8_t b[4];
        riff::put32(b, code);
        QString why;
        const auto failed = [&] { return failWith(QStringLiteral("écriture dans %1 : %2").arg(path, why)); };
        const int64_t first = std::min(p.codecPosition, p.compressionPosition);
        const int64_t last = std::max(p.codecPosition, p.compressionPosition);
        if (first >= 0 && last - first + 4 <= kMaxPatchSpan) {
            // Both fields and the bytes between them in one write: a program stopped at any
            // moment leaves the file either as it was or with both fields written.
            std::vector<uint8_t> span(size_t(last - first + 4));
            if (!readAt(file, first, span.data(), int64_t(span.size()), why)) return failed();
            std::memcpy(span.data(), b, 4);
            std::memcpy(span.data() + (last - first), b, 4);
            if (!writeAt(file, first, span.data(), int64_t(span.size()), why)) return failed();
            return true;
        }
        for (const int64_t at : {p.codecPosition, p.compressionPosition})
            if (at >= 0 && !writeAt(file, at, b, 4, why)) return failed();
        return true;
    } catch (const std::exception& e) {
        return failWith(QString::fromUtf8(e.what()));
    } catch (...) {
        return failWith(QStringLiteral("erreur inconnue"));
    }
}

void WriteAviFrameRate(const QString& path, double fps, const TAviProgress& onProgress)
{
    const double exact = std::isfinite(fps) && fps > 0 ? 1000000.0 / fps : 0.0;
    const double scale = std::round(exact);
    if (!(scale >= 1.0 && scale <= 4294967295.0))
        throw std::invalid_argument("frame rate out of range: " + std::to_string(fps));

    const TAviFieldPositions p = LocateAviFields(path, onProgress);
    QFile file(path);
    if (!file.open(kPatchMode))
        throw std::runtime_error("cannot open " + QFile::encodeName(path).toStdString()
                                 + " for writing: " + file.errorString().toStdString());
    if (p.scalePosition < 0) return;
    // Scale and rate side by side, in one write.
    uint8_t b[8];
    riff::put32(b, uint32_t(scale));
    riff::put32(b + 4, 1000000);
    QString why;
    if (!writeAt(file, p.scalePosition, b, 8, why))
        throw std::runtime_error("cannot write the frame rate of " + QFile::encodeName(path).toStdString() + ": "
                                 + why.toStdString());
}

} // namespace kalvio
