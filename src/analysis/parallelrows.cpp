/*
 * Splits a count of rows into contiguous ranges, one for the calling thread and one for each
 * helper thread kept waiting between jobs. Run publishes a job under the lock, works on part 0
 * itself and returns once the helpers have counted pending_ down to zero. Calls to Run must not
 * overlap, since they share one job slot.
 */
#include "analysis/parallelrows.h"

namespace kalvio {

TParallelRows::TParallelRows(int helpers)
{
    for (int i = 0; i < helpers; ++i) helpers_.emplace_back([this, i] { help(i + 1); });
}

TParallelRows::~TParallelRows()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : helpers_) t.join();
}

void TParallelRows::range(int part, int& first, int& end) const
{
    const int parts = Threads();
    // Rounded up: the caller's range is never empty.
    first = int((int64_t(rows_) * part + parts - 1) / parts);
    // With 10 rows and 4 parts the ranges are 0-3, 3-5, 5-8 and 8-10, end excluded.
    end = int((int64_t(rows_) * (part + 1) + parts - 1) / parts);
}

void TParallelRows::help(int part)
{
    uint64_t seen = 0;
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        wake_.wait(g, [&] { return stop_ || job_ != seen; });
        if (stop_) return;
        seen = job_;
        int first = 0, end = 0;
        range(part, first, end);
        const TWork* work = work_;
        g.unlock();
        if (first < end) (*work)(first, end);
        g.lock();
        // Counted even for an empty range, or Run would wait forever.
        if (--pending_ == 0) done_.notify_one();
    }
}

void TParallelRows::Run(int rows, const TWork& work)
{
    if (helpers_.empty() || rows <= 1) {
        if (rows > 0) work(0, rows);
        return;
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        work_ = &work;
        rows_ = rows;
        pending_ = int(helpers_.size());
        ++job_;
    }
    wake_.notify_all();
    int first = 0, end = 0;
    range(0, first, end);
    if (first < end) work(first, end);
    std::unique_lock<std::mutex> g(lock_);
    done_.wait(g, [&] { return pending_ == 0; });
    work_ = nullptr;
}

} // namespace kalvio
