// The DV frame reader over any file: opening, the frame count estimate, the frames in order
// with their packs (as the frame scan reads them), and seeking back to frames already seen.
#include "fuzzsupport.h"

#include "avi/dvframereader.h"

#include <vector>

using namespace kalvio;

namespace {

constexpr uint32_t kMaxFrames = 512;   // frames walked per input
constexpr uint32_t kFramesDecoded = 8; // of which the packs are read

bool SameLocation(const DVFrameLocation& a, const DVFrameLocation& b)
{
    return a.offset == b.offset && a.size == b.size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = fuzz::WorkPath(QStringLiteral("entree.avi"));
    if (!fuzz::WriteInput(path, data, size)) return 0;

    TDVFrameReader reader;
    if (!reader.open(path)) {
        KALVIO_FUZZ_CHECK(!reader.lastError().isEmpty());
        KALVIO_FUZZ_CHECK(reader.source() == TDVFrameReader::Source::None);
        return 0;
    }
    KALVIO_FUZZ_CHECK(reader.source() != TDVFrameReader::Source::None);
    KALVIO_FUZZ_CHECK(reader.fileSize() == size);
    fuzz::Use(reader.frameCountEstimate());

    static std::vector<uint8_t> buffer(DV_FRAME_SIZE_625);
    std::vector<DVFrameLocation> frames;
    DVFrameLocation location;
    KALVIO_FUZZ_CHECK(reader.seek(0) || !reader.next(location));
    reader.seek(0);
    while (frames.size() < kMaxFrames && reader.next(location)) {
        // Every frame handed out lies in the file.
        KALVIO_FUZZ_CHECK(location.offset <= size && location.size <= size - location.offset);
        if (frames.size() < kFramesDecoded) {
            DVFrameMeta meta;
            const TPackRead read = ReadFramePacks(reader, location, buffer.data(), meta);
            KALVIO_FUZZ_CHECK(read != TPackRead::Failed);
            KALVIO_FUZZ_CHECK((read == TPackRead::NotDV) == (DVSequenceCount(location.size) == 0));
            if (meta.hasDatecode) KALVIO_FUZZ_CHECK(meta.hasRecDateTime);
            fuzz::Use(meta);
        }
        frames.push_back(location);
    }
    if (frames.empty()) return 0;

    // Seeking answers the frame that walking in order reached.
    for (const size_t k : {frames.size() - 1, frames.size() / 2, size_t(0)}) {
        KALVIO_FUZZ_CHECK(reader.seek(uint32_t(k)));
        KALVIO_FUZZ_CHECK(reader.next(location));
        KALVIO_FUZZ_CHECK(SameLocation(location, frames[k]));
    }
    std::vector<uint8_t> frame;
    KALVIO_FUZZ_CHECK(reader.readFrame(0, frame));
    KALVIO_FUZZ_CHECK(frame.size() == frames[0].size);
    return 0;
}
