// Jobs numbered 0, 1, 2… run on a few worker threads at once and are taken back in their order.
// One thread posts the jobs and takes them back, alternately: each job owns one of `slots`
// slots (its number modulo the count) from its post until it is taken back, so at most `slots`
// jobs are under way and a slot's input and result are the caller's own data, indexed by slot,
// that no lock guards (the post and the end of a job order the accesses). A step of each job
// that must run in job order (a filter with per-frame state) goes through InTurn; the rest of
// the jobs run side by side.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kalvio {

class TOrderedWorkers {
public:
    // Runs job `number` in its slot on worker `worker` (0 … threads − 1).
    using TWork = std::function<void(int64_t number, size_t slot, unsigned worker)>;

    // `threads` and `slots` at least 1 each.
    TOrderedWorkers(unsigned threads, size_t slots, TWork work);
    // Stops: the jobs under way end, those not started never start; returns once the workers
    // have ended. The destructor stops too.
    void Stop();
    ~TOrderedWorkers();
    TOrderedWorkers(const TOrderedWorkers&) = delete;
    TOrderedWorkers& operator=(const TOrderedWorkers&) = delete;

    size_t SlotOf(int64_t number) const { return size_t(number) % slots_; }
    // The number the next job posted gets.
    int64_t NextPosted() const { return posted_; }
    // Jobs posted and not taken back yet.
    int64_t Pending() const { return posted_ - taken_; }
    // True when every slot belongs to a job not taken back: wait for the oldest first.
    bool Full() const { return Pending() >= int64_t(slots_); }

    // Posts job NextPosted(), whose slot the caller has filled; the slot must be free (!Full).
    void Post();
    // Waits for the oldest job not taken back to end, and returns its slot; Pending() > 0.
    size_t WaitOldest();
    // The oldest job taken back: its slot is free for the caller to fill again.
    void TakeOldest();

    // From job `number`: runs `step` once every job before it has run its own step or ended;
    // a job ending without one passes its turn on. At most once a job.
    void InTurn(int64_t number, const std::function<void()>& step);

private:
    void run(unsigned worker);
    void passTurn(int64_t number); // under mutex_

    const size_t slots_;
    const TWork work_;
    std::mutex mutex_;
    std::condition_variable posted_cv_, ended_cv_, turn_cv_;
    int64_t posted_ = 0;         // by the caller's thread; read by workers under mutex_
    int64_t taken_ = 0;          // the caller's thread only
    int64_t claimed_ = 0;        // jobs a worker has started
    int64_t turn_ = 0;           // the job whose turn it is
    std::vector<int64_t> ended_; // per slot: the last job ended in it, −1 for none
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

} // namespace kalvio
