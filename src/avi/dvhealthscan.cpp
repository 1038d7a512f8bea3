/*
 * Reads a range of frames in batches, works out the health of each and hands them on in file
 * order. ScanDVHealth() collects locations with next(), ReadBatch() spreads the reading and
 * decoding over a few threads, and FrameQueue takes the results on the calling thread, holding
 * each DV frame until the tracker has its marks. The threads share the batch, each in its own
 * slots, and the reader through its const read(); next() runs only between batches, after they are
 * joined.
 */
#include "avi/dvhealthscan.h"

#include <algorithm>
#include <deque>
#include <system_error>
#include <thread>
#include <vector>

#include "avi/dvframereader.h"

namespace kalvio {

namespace {

// Frames waiting for the tracker's marks, handed on in order.
class FrameQueue {
public:
    FrameQueue(const TDVHealthScanOptions& options, TDVHealthCounter& counter) : options_(options), counter_(counter) {}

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
    // Hands on frames from the front until a DV frame has no marks yet. A frame that is not DV
    // needs none, but still waits behind such a frame, which keeps the order.
    void Release()
    {
        while (!waiting_.empty()) {
            TDVFrameHealth& front = waiting_.front();
            if (front.isDV) {
                TDVSequenceMarks marks;
                if (!tracker_.Take(marks)) return;
                // The tracker is given DV frames only, so the marks take the frame's number in the
                // file.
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

// Frames are read and looked at by a few threads side by side, a batch at a time, so that the
// looking hides behind the reading; the batch then joins the sequence in order.
constexpr size_t BATCH_FRAMES = 256;
constexpr unsigned MAX_WORKERS = 4;

struct Slot {
    DVFrameLocation location;
    TDVFrameHealth frame;
    bool failed = false;
};

// Takes slots first, first + step and so on: worker 1 of 4 gets 1, 5, 9. No slot belongs to two
// workers, so no lock is needed.
void ReadSlots(const TDVFrameReader& reader, std::vector<Slot>& batch, size_t first, size_t step, uint8_t* buffer)
{
    for (size_t i = first; i < batch.size(); i += step) {
        Slot& slot = batch[i];
        const int n = DVSequenceCount(slot.location.size);
        // A length that is not a DV frame's is no failure; the slot goes on unread.
        if (n == 0) continue;
        if (!reader.read(slot.location, buffer, slot.location.size)) {
            slot.failed = true;
            continue;
        }
        TDVFrameHealth& f = slot.frame;
        f.isDV = true;
        f.meta = DecodeFrameMeta(buffer, n);
        DecodeTimecodeDropFrame(buffer, n, f.dropFrame);
        AnalyseDVFrameDamage(buffer, slot.location.size, f.damage);
    }
}

// `buffers` holds a frame's room for each worker; the workers only read and decode, which throws
// nothing.
void ReadBatch(const TDVFrameReader& reader, std::vector<Slot>& batch, std::vector<uint8_t>& buffers, unsigned workers)
{
    if (workers <= 1) {
        ReadSlots(reader, batch, 0, 1, buffers.data());
        return;
    }
    std::vector<std::thread> threads;
    // Reserving first means emplace_back cannot reallocate, and so cannot fail for that reason,
    // while threads run; destroying an unjoined thread would end the program.
    threads.reserve(workers - 1);
    try {
        for (unsigned w = 1; w < workers; ++w) {
            uint8_t* buffer = buffers.data() + size_t(w) * DV_FRAME_SIZE_625;
            threads.emplace_back(
                [&reader, &batch, w, workers, buffer] { ReadSlots(reader, batch, w, workers, buffer); });
        }
    } catch (const std::system_error&) {
        // No more threads to be had: this one does the shares of those that did not start.
    }
    ReadSlots(reader, batch, 0, workers, buffers.data());
    // With 4 workers and only threads 1 and 2 started, this loop does share 3.
    for (unsigned w = unsigned(threads.size()) + 1; w < workers; ++w)
        ReadSlots(reader, batch, w, workers, buffers.data());
    // The threads use batch and buffers by reference, so they must end before the caller reuses
    // either.
    for (std::thread& t : threads) t.join();
}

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
    // hardware_concurrency() may answer 0, which becomes one worker.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, MAX_WORKERS);
    if (options.count > 0 && reader.seek(options.from)) {
        std::vector<Slot> batch;
        batch.reserve(BATCH_FRAMES);
        std::vector<uint8_t> buffers(size_t(workers) * DV_FRAME_SIZE_625);
        uint32_t number = options.from, done = 0;
        bool more = true;
        while (more && done < options.count) {
            if (options.onProgress && !options.onProgress(done, total)) {
                result.stopped = true;
                break;
            }
            batch.clear();
            DVFrameLocation location;
            while (batch.size() < BATCH_FRAMES && done + batch.size() < options.count) {
                if (!reader.next(location)) {
                    more = false;
                    break;
                }
                Slot& slot = batch.emplace_back();
                slot.location = location;
                slot.frame.frame = number + uint32_t(batch.size() - 1);
            }
            // Under two frames per worker, fewer than 8 with 4 workers, starting threads is
            // skipped.
            ReadBatch(reader, batch, buffers, batch.size() < 2 * workers ? 1 : workers);
            for (Slot& slot : batch) {
                // Frames before the failed one are already queued and may have reached onFrame,
                // but ok stays false and health is not filled.
                if (slot.failed) {
                    result.error =
                        QStringLiteral("Impossible de lire la trame %1 de %2").arg(slot.frame.frame).arg(path);
                    return result;
                }
                queue.Push(std::move(slot.frame));
            }
            number += uint32_t(batch.size());
            done += uint32_t(batch.size());
        }
    }
    // Releases the frames still waiting for marks, also after a stop, so it has to come before the
    // counter's result is taken.
    queue.Finish();
    result.ok = true;
    result.health = counter.Result();
    return result;
}

} // namespace kalvio
