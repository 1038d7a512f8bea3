// Remembers the media times (frame numbers, for AVI video) of the last sample that passed, for
// a filter further down to know which frame it works on.
#pragma once

#include <atomic>
#include <cstdint>

namespace kalvio {

class TDV_MediaStamper {
public:
    // A sample passes; without media times both values stay as they were.
    void Transform(bool hasMediaTimes, int64_t start, int64_t stop)
    {
        if (!hasMediaTimes) return;
        start_.store(start, std::memory_order_relaxed);
        stop_.store(stop, std::memory_order_relaxed);
    }
    int64_t MediaStart() const { return start_.load(std::memory_order_relaxed); }
    int64_t MediaStop() const { return stop_.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> start_{0}, stop_{0};
};

} // namespace kalvio
