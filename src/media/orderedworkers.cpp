#include "media/orderedworkers.h"

namespace kalvio {

TOrderedWorkers::TOrderedWorkers(unsigned threads, size_t slots, TWork work)
    : slots_(slots), work_(std::move(work)), ended_(slots, -1)
{
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this, i] { run(i); });
}

TOrderedWorkers::~TOrderedWorkers() { Stop(); }

void TOrderedWorkers::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    posted_cv_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

void TOrderedWorkers::Post()
{
    {
        std::lock_guard lock(mutex_);
        ++posted_;
    }
    posted_cv_.notify_one();
}

size_t TOrderedWorkers::WaitOldest()
{
    const size_t slot = SlotOf(taken_);
    std::unique_lock lock(mutex_);
    ended_cv_.wait(lock, [&] { return ended_[slot] == taken_; });
    return slot;
}

void TOrderedWorkers::TakeOldest() { ++taken_; }

void TOrderedWorkers::passTurn(int64_t number)
{
    if (turn_ == number) {
        turn_ = number + 1;
        turn_cv_.notify_all();
    }
}

void TOrderedWorkers::InTurn(int64_t number, const std::function<void()>& step)
{
    {
        std::unique_lock lock(mutex_);
        turn_cv_.wait(lock, [&] { return turn_ >= number; });
        if (turn_ != number) return; // its turn has passed already
    }
    // The jobs after this one wait for turn_ to move: no other step runs meanwhile.
    step();
    std::lock_guard lock(mutex_);
    passTurn(number);
}

void TOrderedWorkers::run(unsigned worker)
{
    for (;;) {
        int64_t number;
        {
            std::unique_lock lock(mutex_);
            posted_cv_.wait(lock, [&] { return stopped_ || claimed_ < posted_; });
            if (stopped_) return;
            number = claimed_++;
        }
        work_(number, SlotOf(number), worker);
        {
            std::unique_lock lock(mutex_);
            // A job that did not take its turn passes it on, once the jobs before it have.
            turn_cv_.wait(lock, [&] { return turn_ >= number; });
            passTurn(number);
            ended_[SlotOf(number)] = number;
        }
        ended_cv_.notify_all();
    }
}

} // namespace kalvio
