// The redraw's jobs: each run once whatever the number of threads, on two threads at the same
// time when asked for two, and in order on the caller's thread when asked for one.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include "analysis/Workers.h"

namespace traxelo {
namespace {

TEST(RunJobs, EveryJobRunsOnceOnAWorkerInRange) {
  for (const int workers : {1, 2, 5}) {
    SCOPED_TRACE(workers);
    std::vector<std::atomic<int>> runs(997);
    std::atomic<int> badWorker{0};
    RunJobs(runs.size(), workers, [&](std::size_t i, int worker) {
      ++runs[i];
      if (worker < 0 || worker >= std::min(workers, 2)) ++badWorker;
    });
    for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i], 1) << "job " << i;
    EXPECT_EQ(badWorker, 0);
  }
  RunJobs(0, 2, [](std::size_t, int) { ADD_FAILURE() << "no jobs, no calls"; });
}

TEST(RunJobs, OneWorkerRunsTheJobsInOrderOnTheCallersThread) {
  std::vector<std::size_t> order;
  const std::thread::id caller = std::this_thread::get_id();
  RunJobs(50, 1, [&](std::size_t i, int worker) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    EXPECT_EQ(worker, 0);
    order.push_back(i);
  });
  ASSERT_EQ(order.size(), 50u);
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
}

TEST(RunJobs, TwoWorkersRunJobsAtTheSameTime) {
  // The first two jobs each wait for the other to start: one thread alone would wait out the
  // whole timeout in the first.
  std::atomic<int> started{0};
  std::atomic<bool> met{true};
  RunJobs(2, 2, [&](std::size_t, int) {
    ++started;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (started < 2)
      if (std::chrono::steady_clock::now() > until) {
        met = false;
        return;
      }
  });
  EXPECT_TRUE(met);
}

// The helper threads serve run after run; a job that itself runs jobs (or a second caller while
// they are busy) gets its jobs done on its own thread instead of waiting for helpers that wait
// for it.
TEST(RunJobs, RunsInARowAndRunsInsideAJobAllFinish) {
  for (int round = 0; round < 300; ++round) {
    std::vector<std::atomic<int>> runs(16 * 8);
    RunJobs(16, 2, [&](std::size_t i, int) {
      RunJobs(8, 2, [&](std::size_t k, int) { ++runs[i * 8 + k]; });
    });
    for (std::size_t j = 0; j < runs.size(); ++j) ASSERT_EQ(runs[j], 1) << round << " " << j;
  }
}

// A job that runs out of memory on a helper thread must reach the caller as the exception, not
// end the program, and no thread may be left running.
TEST(RunJobs, AJobsExceptionReachesTheCallerOnEitherThread) {
  for (const int workers : {1, 2}) {
    for (const std::size_t failing : {std::size_t{0}, std::size_t{1}, std::size_t{40}}) {
      EXPECT_THROW(RunJobs(64, workers,
                           [&](std::size_t i, int) {
                             if (i == failing) throw std::bad_alloc();
                           }),
                   std::bad_alloc)
          << workers << " workers, job " << failing;
    }
  }
}

}  // namespace
}  // namespace traxelo
