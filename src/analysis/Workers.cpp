#include "analysis/Workers.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace traxelo {

namespace {

// A redraw's jobs are a few dozen of a few hundred microseconds each: more threads than two
// would mostly wait on each other's memory.
constexpr int kMostWorkers = 2;

}  // namespace

int RedrawWorkers() {
  static const int workers =
      std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMostWorkers);
  return workers;
}

void RunJobs(std::size_t count, int workers, const std::function<void(std::size_t, int)>& job) {
  if (count == 0) return;
  workers = std::clamp(workers, 1, static_cast<int>(std::min<std::size_t>(count, kMostWorkers)));
  if (workers == 1) {
    for (std::size_t i = 0; i < count; ++i) job(i, 0);
    return;
  }
  // Each thread takes the next job not yet taken, so a long one does not hold up the rest. A
  // job that throws (out of memory) ends the run: the rest are skipped, every thread is joined
  // and the caller gets the first failure, as it would on one thread.
  std::atomic<std::size_t> next{0};
  std::mutex failureLock;
  std::exception_ptr failure;
  const auto run = [&](int worker) {
    try {
      for (std::size_t i = next++; i < count; i = next++) job(i, worker);
    } catch (...) {
      next = count;
      const std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  try {
    for (int w = 1; w < workers; ++w) helpers.emplace_back(run, w);
  } catch (const std::system_error&) {
    // No thread to be had: the ones there are do the work.
  }
  run(0);
  for (std::thread& t : helpers) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace traxelo
