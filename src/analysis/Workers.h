#pragma once

#include <cstddef>
#include <functional>

namespace traxelo {

/// Threads a redraw shares its work among: two where the machine has two cores, else one.
int RedrawWorkers();

/// Runs job(i, worker) for every i = 0 … count − 1 on up to `workers` threads, the caller's
/// among them, and returns when all are done. `worker` (0 … workers − 1) tells which thread
/// runs the job, for its scratch memory; jobs that write apart give the same result however
/// they are shared out. The first exception a job throws reaches the caller once every thread
/// has stopped; jobs not yet started then do not run.
void RunJobs(std::size_t count, int workers, const std::function<void(std::size_t, int)>& job);

}  // namespace traxelo
