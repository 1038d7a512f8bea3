// Jobs on several threads taken back in their order, with a step of each job run in job order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "media/orderedworkers.h"

using namespace kalvio;

namespace {

// Some jobs take much longer than others, so that later jobs end first unless held back.
void Busy(int64_t number)
{
    if (number % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300 + 200 * (number % 5)));
}

struct TCase {
    unsigned threads;
    size_t slots;
    int64_t jobs;
    bool everyJobTakesItsTurn; // else every fourth job ends without its step
};

} // namespace

TEST(OrderedWorkers, JobsComeBackInOrderAndTheirStepsRunInOrderOneAtATime)
{
    const TCase cases[] = {{1, 1, 20, true}, {4, 8, 200, true}, {8, 3, 200, true}, {6, 12, 300, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.slots << " slots");
        std::vector<int64_t> results(c.slots, -1); // per slot: the job that ran in it
        std::mutex stepsLock;
        std::vector<int64_t> steps; // the jobs whose step ran, in the order they ran
        std::atomic<int> inStep{0}, maxInStep{0}, running{0}, maxRunning{0};
        TOrderedWorkers* pool = nullptr;
        TOrderedWorkers workers(c.threads, c.slots, [&](int64_t number, size_t slot, unsigned worker) {
            EXPECT_LT(worker, c.threads);
            const int now = ++running;
            maxRunning = std::max(maxRunning.load(), now);
            Busy(number);
            if (c.everyJobTakesItsTurn || number % 4 != 1) {
                pool->InTurn(number, [&] {
                    const int in = ++inStep;
                    maxInStep = std::max(maxInStep.load(), in);
                    Busy(number + 1);
                    {
                        std::lock_guard lock(stepsLock);
                        steps.push_back(number);
                    }
                    --inStep;
                });
            }
            Busy(number + 2);
            results[slot] = number;
            --running;
        });
        pool = &workers;

        std::vector<int64_t> taken;
        int64_t maxPending = 0;
        while (int64_t(taken.size()) < c.jobs) {
            while (workers.NextPosted() < c.jobs && !workers.Full()) workers.Post();
            maxPending = std::max(maxPending, workers.Pending());
            const size_t slot = workers.WaitOldest();
            EXPECT_EQ(slot, workers.SlotOf(int64_t(taken.size())));
            taken.push_back(results[slot]);
            workers.TakeOldest();
        }
        std::vector<int64_t> expected, expectedSteps;
        for (int64_t i = 0; i < c.jobs; ++i) {
            expected.push_back(i);
            if (c.everyJobTakesItsTurn || i % 4 != 1) expectedSteps.push_back(i);
        }
        EXPECT_EQ(taken, expected);
        EXPECT_EQ(steps, expectedSteps);
        EXPECT_EQ(maxInStep.load(), 1);
        EXPECT_LE(maxPending, int64_t(c.slots));
        EXPECT_LE(maxRunning.load(), int(std::min<size_t>(c.threads, c.slots)));
        EXPECT_EQ(workers.Pending(), 0);
    }
}

TEST(OrderedWorkers, StoppingLeavesThePostedJobsNotStartedUndone)
{
    std::atomic<int> started{0}, ran{0};
    std::atomic<bool> release{false};
    std::thread releaser;
    {
        TOrderedWorkers workers(2, 16, [&](int64_t, size_t, unsigned) {
            ++started;
            while (!release) std::this_thread::yield();
            ++ran;
        });
        for (int i = 0; i < 16; ++i) workers.Post();
        while (started < 2) std::this_thread::yield(); // a job under way on each worker
        // The jobs under way end a while after the stop, which must keep the others from starting.
        releaser = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            release = true;
        });
    } // stops, and returns once the jobs under way have ended
    releaser.join();
    EXPECT_EQ(started.load(), ran.load());
    EXPECT_GE(ran.load(), 2);
    EXPECT_LT(ran.load(), 16);
}
