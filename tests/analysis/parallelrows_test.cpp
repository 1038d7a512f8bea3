/*
 * Runs TParallelRows over several pairs of helper and row counts, fifty times on the same object,
 * so that state left by an earlier run would show. The callback counts the visits to a row in
 * atomics and collects thread ids under a mutex. Both are read without further waiting once Run
 * returns, so Run must not come back before its helpers have finished.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "analysis/parallelrows.h"

using namespace kalvio;

// Every row is worked on exactly once per run, in consecutive ranges, the first on the calling
// thread, run after run with the same helpers.
TEST(TParallelRows, EachRowOnceAndTheFirstRangeOnTheCaller)
{
    struct Case {
        int helpers, rows;
    } cases[] = {{0, 576}, {2, 576}, {2, 480}, {3, 7}, {4, 2}, {2, 1}, {2, 0}};
    for (const Case& c : cases) {
        TParallelRows parallel(c.helpers);
        EXPECT_EQ(parallel.Threads(), c.helpers + 1);
        for (int run = 0; run < 50; ++run) {
            std::vector<std::atomic<int>> seen(size_t(c.rows));
            std::mutex lock;
            std::set<std::thread::id> threads;
            // With no rows there is no row 0 to hand out, so the flag starts out true.
            bool callerHasRowZero = c.rows == 0;
            const std::thread::id caller = std::this_thread::get_id();
            parallel.Run(c.rows, [&](int first, int end) {
                EXPECT_LT(first, end);
                for (int r = first; r < end; ++r) ++seen[size_t(r)];
                std::lock_guard<std::mutex> g(lock);
                threads.insert(std::this_thread::get_id());
                if (first == 0 && std::this_thread::get_id() == caller) callerHasRowZero = true;
            });
            for (int r = 0; r < c.rows; ++r) ASSERT_EQ(seen[size_t(r)].load(), 1) << c.helpers << " helpers, row " << r;
            EXPECT_TRUE(callerHasRowZero) << c.helpers << " helpers, " << c.rows << " rows";
            // Threads are bounded by the rows too: {4, 2} allows min(5, 2) = 2, and {2, 0} allows
            // min(3, 1) = 1.
            EXPECT_LE(int(threads.size()), std::min(c.helpers + 1, std::max(c.rows, 1)));
        }
    }
}
