#include "avi/dvhealthscan.h"

#include <deque>
#include <vector>

#include "avi/dvframereader.h"

namespace kalvio {

namespace {

// Frames waiting for the tracker's marks, handed on in order.
class FrameQueue {
public:
    FrameQueue(const TDVHealthScanOptions& options, TDVHealthCounter& counter) : options_(options), counter_(counter)
    {
    }

    void Push(TDVFrameHealth&& frame)
    {
        if (frame.isDV) tracker_.Add(frame.meta, frame.dropFrame);
        waiting_.push_back(std::move(frame));
        Release();
    }
    void Finish()
    {
        tracker_.Finish();
        Release();
    }

private:
    void Release()
    {
        while (!waiting_.empty()) {
            TDVFrameHealth& front = waiting_.front();
            if (front.isDV) {
                TDVSequenceMarks marks;
                if (!tracker_.Take(marks)) return;
                marks.frame = front.frame;
                front.marks = marks;
            }
            counter_.Add(front);
            if (options_.onFrame) options_.onFrame(front);
            waiting_.pop_front();
        }
    }

    const TDVHealthScanOptions& options_;
    TDVHealthCounter& counter_;
    TDVSequenceTracker tracker_;
    std::deque<TDVFrameHealth> waiting_;
};

} // namespace

TDVHealthScan ScanDVHealth(const QString& path, const TDVHealthScanOptions& options)
{
    TDVHealthScan result;
    TDVFrameReader reader;
    if (!reader.open(path)) {
        result.error = reader.lastError();
        return result;
    }
    const uint64_t total = reader.frameCountEstimate();
    TDVHealthCounter counter;
    FrameQueue queue(options, counter);
    if (options.count > 0 && reader.seek(options.from)) {
        std::vector<uint8_t> buffer(DV_FRAME_SIZE_625);
        DVFrameLocation location;
        uint32_t number = options.from;
        for (uint32_t done = 0; done < options.count; ++done, ++number) {
            if (options.onProgress && !options.onProgress(done, total)) {
                result.stopped = true;
                break;
            }
            if (!reader.next(location)) break;
            TDVFrameHealth frame;
            frame.frame = number;
            const int n = DVSequenceCount(location.size);
            if (n != 0) {
                if (!reader.read(location, buffer.data(), location.size)) {
                    result.error = QStringLiteral("Impossible de lire la trame %1 de %2").arg(number).arg(path);
                    return result;
                }
                frame.isDV = true;
                frame.meta = DecodeFrameMeta(buffer.data(), n);
                DecodeTimecodeDropFrame(buffer.data(), n, frame.dropFrame);
                AnalyseDVFrameDamage(buffer.data(), location.size, frame.damage);
            }
            queue.Push(std::move(frame));
        }
    }
    queue.Finish();
    result.ok = true;
    result.health = counter.Result();
    return result;
}

} // namespace kalvio
