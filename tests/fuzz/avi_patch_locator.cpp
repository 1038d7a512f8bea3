// The codec and frame-rate patcher's locating of its fields over any file. Patching is tried
// on the input's own temporary copy only: what it writes must land on the fields it located and
// leave the structure it walked as it was.
#include "fuzzsupport.h"

#include "avi/avipatch.h"
#include "avi/riff.h"

#include <stdexcept>

using namespace kalvio;

namespace {

uint32_t Le32At(const QString& path, int64_t position)
{
    QFile file(path);
    uint8_t b[4] = {};
    if (!file.open(QIODevice::ReadOnly) || !file.seek(position) || file.read(reinterpret_cast<char*>(b), 4) != 4)
        return 0;
    return riff::le32(b);
}

bool Same(const TAviFieldPositions& a, const TAviFieldPositions& b)
{
    return a.codecPosition == b.codecPosition && a.scalePosition == b.scalePosition
           && a.compressionPosition == b.compressionPosition;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = fuzz::WorkPath(QStringLiteral("entree.avi"));
    if (!fuzz::WriteInput(path, data, size)) return 0;
    const int64_t fileSize = int64_t(size);

    int chunks = 0;
    const TAviFieldPositions found = LocateAviFields(path, [&chunks] { ++chunks; });
    // Every chunk walked is at least its 8-byte header.
    KALVIO_FUZZ_CHECK(int64_t(chunks) <= fileSize / 8 + 1);
    // A field is reported only where all of its bytes are in the file.
    KALVIO_FUZZ_CHECK(found.codecPosition == -1 || (found.codecPosition >= 0 && found.codecPosition + 4 <= fileSize));
    KALVIO_FUZZ_CHECK(found.scalePosition == -1 || (found.scalePosition >= 0 && found.scalePosition + 8 <= fileSize));
    KALVIO_FUZZ_CHECK(found.compressionPosition == -1
                      || (found.compressionPosition >= 0 && found.compressionPosition + 4 <= fileSize));
    const uint32_t codec = ReadAviCodec(path);
    KALVIO_FUZZ_CHECK(codec == (found.codecPosition >= 0 ? Le32At(path, found.codecPosition) : 0));

    // The temporary copy patched: the same fields found again, holding what was written.
    const uint32_t code = riff::fourcc("dvsd");
    KALVIO_FUZZ_CHECK(WriteAviCodec(path, code));
    KALVIO_FUZZ_CHECK(Same(LocateAviFields(path), found));
    if (found.codecPosition >= 0) KALVIO_FUZZ_CHECK(ReadAviCodec(path) == code);
    if (found.compressionPosition >= 0) KALVIO_FUZZ_CHECK(Le32At(path, found.compressionPosition) == code);
    try {
        WriteAviFrameRate(path, 25.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "WriteAviFrameRate: %s\n", e.what());
        KALVIO_FUZZ_CHECK(!"the frame rate of an existing file is written");
    }
    KALVIO_FUZZ_CHECK(Same(LocateAviFields(path), found));
    if (found.scalePosition >= 0) {
        KALVIO_FUZZ_CHECK(Le32At(path, found.scalePosition) == 40000);
        KALVIO_FUZZ_CHECK(Le32At(path, found.scalePosition + 4) == 1000000);
    }
    return 0;
}
