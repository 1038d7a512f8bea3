#include "analysis/datecodescan.h"

#include "dv/dvframemeta.h"
#include "text/timeunits.h"

namespace kalvio {

bool TDatecodeScan::Open(const QString& path)
{
    error_.clear();
    frames_ = 0;
    if (!reader_.open(path)) {
        error_ = QStringLiteral("Le fichier %1 ne peut pas être lu").arg(path);
        return false;
    }
    DVFrameLocation first;
    if (!reader_.next(first) || DVSequenceCount(first.size) == 0) {
        reader_.close();
        error_ = QStringLiteral("Aucun flux DV dans %1").arg(path);
        return false;
    }
    is525_ = DVSequenceCount(first.size) == 10;
    frames_ = reader_.frameCountEstimate(); // leaves the reader at the first frame
    return true;
}

TDatecodeScan::TEnd TDatecodeScan::Run(Tdv_sceneDetect& detector, const TProgress& progress)
{
    // The frame duration a pipeline's caps give: 30000/1001 or 25 frames a second.
    const int64_t fpsNum = is525_ ? 30000 : 25, fpsDen = is525_ ? 1001 : 1;
    detector.start(0);
    detector.setAvgTimePerFrame(kUnitsPerSecond * fpsDen / fpsNum);
    buffer_.resize(DV_FRAME_SIZE_625);
    TEnd end = TEnd::Ended;
    DVFrameLocation loc;
    for (uint64_t done = 0; reader_.next(loc); ++done) {
        if (progress && done % ProgressFrames == 0 && !progress(done)) {
            end = TEnd::Aborted;
            break;
        }
        DVFrameMeta meta;
        const TPackRead got = ReadFramePacks(reader_, loc, buffer_.data(), meta);
        if (got == TPackRead::FirstSequence) {
            detector.processFirstSequence(buffer_.data());
        } else if (got == TPackRead::WholeFrame) {
            detector.processSample(buffer_.data(), loc.size);
        } else if (got == TPackRead::NotDV) {
            detector.processSample(nullptr, 0);
        } else {
            // An index that points past the end of a cut file: the frames end where the data does.
            if (loc.offset + loc.size <= reader_.fileSize()) end = TEnd::ReadFailed;
            break;
        }
    }
    detector.stop();
    return end;
}

} // namespace kalvio
