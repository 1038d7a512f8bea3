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
        m_start.store(start, std::memory_order_relaxed);
        m_stop.store(stop, std::memory_order_relaxed);
    }
    int64_t MediaStart() const { return m_start.load(std::memory_order_relaxed); }
    int64_t MediaStop() const { return m_stop.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> m_start{0}, m_stop{0};
};

} // namespace kalvio
