// A picture's rows worked on by the calling thread and a few helper threads kept waiting between
// pictures: Run splits [0, rows) into one range per thread and returns when every range is done.
//
// Threads: Run on one thread at a time; the destructor stops and joins the helpers.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kalvio {

class TParallelRows {
public:
    using TWork = std::function<void(int firstRow, int endRow)>;

    // `helpers` threads besides the caller's (0: everything on the calling thread).
    explicit TParallelRows(int helpers);
    ~TParallelRows();
    TParallelRows(const TParallelRows&) = delete;
    TParallelRows& operator=(const TParallelRows&) = delete;

    int Threads() const { return int(helpers_.size()) + 1; }
    // Calls `work` once per thread on consecutive ranges covering [0, rows) (ranges of nothing
    // are not called), the first range on the calling thread.
    void Run(int rows, const TWork& work);

private:
    void help(int index);
    // Range `part` of Threads() over [0, rows).
    void range(int part, int& first, int& end) const;

    std::mutex lock_;
    std::condition_variable wake_, done_;
    const TWork* work_ = nullptr;
    int rows_ = 0;
    uint64_t job_ = 0; // counts the Run calls
    int pending_ = 0;  // helpers still working on the current job
    bool stop_ = false;
    std::vector<std::thread> helpers_;
};

} // namespace kalvio
