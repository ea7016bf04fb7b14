// A long load's worker: the caller's thread polls it with its progress while it runs, a refused
// poll stops it at its next step, and it has ended when the call returns.
#include "view/LongLoad.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

// A work of 200 steps of 2 ms; the steps it took are counted.
struct SteppedWork
{
    std::atomic<int> steps{0};
    std::thread::id thread;
    void operator()(LongLoadControl& control)
    {
        thread = std::this_thread::get_id();
        for (int i = 0; i < 200 && control.cancel.load() <= 0; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            steps.store(i + 1);
            control.progress.store((i + 1) / 200.0);
        }
    }
};

TEST(LongLoad, TheCallerPollsTheProgressUntilTheWorkEnds)
{
    SteppedWork work;
    std::vector<double> seen;
    EXPECT_TRUE(RunOnLoadWorker([&work](LongLoadControl& control) { work(control); },
                                [&seen](double progress)
                                {
                                    seen.push_back(progress);
                                    return true;
                                },
                                10));
    EXPECT_EQ(work.steps.load(), 200);
    EXPECT_NE(work.thread, std::this_thread::get_id());
    // About 40 polls of a work of at least 400 ms, their progress never falling back.
    ASSERT_GE(seen.size(), 10u);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_LT(seen.front(), 0.5);
}

TEST(LongLoad, ARefusedPollStopsTheWorkAtItsNextStep)
{
    SteppedWork work;
    int polls = 0;
    int pollsAtCancel = 0;
    int stepsAtCancel = 0;
    EXPECT_FALSE(RunOnLoadWorker([&work](LongLoadControl& control) { work(control); },
                                 [&](double progress)
                                 {
                                     ++polls;
                                     if (progress < 0.25)
                                         return true;
                                     stepsAtCancel = work.steps.load();
                                     pollsAtCancel = polls;
                                     return false;
                                 },
                                 5));
    // Not asked again after the refusal; the work took at most one more step, and it has ended.
    EXPECT_GE(stepsAtCancel, 50);
    EXPECT_LE(work.steps.load(), stepsAtCancel + 1);
    EXPECT_EQ(polls, pollsAtCancel);
    EXPECT_LT(work.steps.load(), 200);
}

}  // namespace
