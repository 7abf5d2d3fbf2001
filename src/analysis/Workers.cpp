#include "analysis/Workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace traxelo {

namespace {

// A redraw's jobs are a few dozen of a few hundred microseconds each: more threads than two
// would mostly wait on each other's memory.
constexpr int kMostWorkers = 2;

// One run of jobs shared among threads. Each thread takes the next job not yet taken, so a long
// one does not hold up the rest. A job that throws (out of memory) ends the run: the rest are
// skipped and the caller gets the first failure, as it would on one thread.
class JobRun {
 public:
  JobRun(std::size_t count, const std::function<void(std::size_t, int)>& job)
      : m_count(count), m_job(job) {}

  void work(int worker) {
    try {
      for (std::size_t i = m_next++; i < m_count; i = m_next++) m_job(i, worker);
    } catch (...) {
      m_next = m_count;
      const std::lock_guard<std::mutex> lock(m_failureLock);
      if (!m_failure) m_failure = std::current_exception();
    }
  }
  void rethrow() const {
    if (m_failure) std::rethrow_exception(m_failure);
  }

 private:
  std::size_t m_count;
  const std::function<void(std::size_t, int)>& m_job;
  std::atomic<std::size_t> m_next{0};
  std::mutex m_failureLock;
  std::exception_ptr m_failure;
};

// Helper threads kept for the whole run of the program: starting a thread costs about as much
// as a tenth of a redraw here, and a redraw wants them twice.
class Helpers {
 public:
  explicit Helpers(int count) {
    try {
      for (int w = 1; w <= count; ++w) m_threads.emplace_back([this, w] { serve(w); });
    } catch (const std::system_error&) {
      // No thread to be had: the ones there are do the work.
    }
  }
  ~Helpers() {
    {
      const std::lock_guard<std::mutex> lock(m_lock);
      m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
  }
  int count() const { return static_cast<int>(m_threads.size()); }

  // Runs `run` on the caller and up to `helpers` helper threads; false, with nothing done, when
  // the helpers are busy with another caller's run (or this one's: a job that runs jobs).
  bool share(JobRun& run, int helpers) {
    std::unique_lock<std::mutex> caller(m_callerLock, std::try_to_lock);
    if (!caller.owns_lock()) return false;
    {
      const std::lock_guard<std::mutex> lock(m_lock);
      m_run = &run;
      m_wanted = std::min(helpers, count());
      m_busy = m_wanted;
      ++m_generation;
    }
    m_wake.notify_all();
    run.work(0);
    std::unique_lock<std::mutex> lock(m_lock);
    m_done.wait(lock, [this] { return m_busy == 0; });
    m_run = nullptr;
    return true;
  }

 private:
  void serve(int worker) {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
      m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
      if (m_stop) return;
      seen = m_generation;
      if (worker > m_wanted) continue;
      JobRun* run = m_run;
      lock.unlock();
      run->work(worker);
      lock.lock();
      if (--m_busy == 0) m_done.notify_one();
    }
  }

  std::vector<std::thread> m_threads;
  std::mutex m_callerLock;  ///< one run at a time
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  JobRun* m_run = nullptr;
  int m_wanted = 0;
  int m_busy = 0;
  std::uint64_t m_generation = 0;
  bool m_stop = false;
};

Helpers& helpers() {
  static Helpers pool(kMostWorkers - 1);
  return pool;
}

}  // namespace

int RedrawWorkers() {
  static const int workers =
      std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMostWorkers);
  return workers;
}

void RunJobs(std::size_t count, int workers, const std::function<void(std::size_t, int)>& job) {
  if (count == 0) return;
  workers = std::clamp(workers, 1, static_cast<int>(std::min<std::size_t>(count, kMostWorkers)));
  JobRun run(count, job);
  if (workers == 1 || !helpers().share(run, workers - 1)) run.work(0);
  run.rethrow();
}

}  // namespace traxelo
