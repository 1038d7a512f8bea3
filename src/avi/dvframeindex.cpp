/*
 * Runs the reader once from start to end to list where each frame lies, then answers sizes and
 * whole-frame reads by number from that list, through the file the reader keeps open.
 */
#include "avi/dvframeindex.h"

namespace kalvio {

bool TDVFrameIndex::Build(const QString& path, const std::atomic<bool>& cancel)
{
    frames_.clear();
    if (!reader_.open(path)) {
        error_ = reader_.lastError();
        return false;
    }
    // The estimate only sizes the reservation: the cap of 2^24 entries, 256 MiB at sixteen bytes
    // each, keeps wrong headers from demanding huge memory.
    if (const uint64_t estimate = reader_.frameCountEstimate(); estimate > 0 && estimate < (uint64_t(1) << 24))
        frames_.reserve(size_t(estimate));
    if (!reader_.seek(0)) {
        error_ = QStringLiteral("Aucune image DV dans le fichier %1").arg(path);
        return false;
    }
    DVFrameLocation location;
    while (reader_.next(location)) {
        if (cancel.load(std::memory_order_relaxed)) {
            frames_.clear();
            return false;
        }
        frames_.push_back(location);
    }
    frames_.shrink_to_fit();
    return !frames_.empty();
}

uint32_t TDVFrameIndex::Size(int64_t number) const
{
    return number >= 0 && number < Count() ? frames_[size_t(number)].size : 0;
}

bool TDVFrameIndex::AllFramesOfSize(uint32_t size) const
{
    const uint64_t end = reader_.fileSize();
    // Testing the offset against the end first keeps the subtraction from wrapping.
    for (const DVFrameLocation& f : frames_)
        if (f.size != size || f.offset > end || end - f.offset < f.size) return false;
    return !frames_.empty();
}

bool TDVFrameIndex::Read(int64_t number, uint8_t* buffer) const
{
    if (number < 0 || number >= Count()) return false;
    const DVFrameLocation& location = frames_[size_t(number)];
    return reader_.read(location, buffer, location.size);
}

} // namespace kalvio
