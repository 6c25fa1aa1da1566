#pragma once

// The threads of --all: numbered jobs run on a few threads while the calling thread takes their
// ends in job order, so that what it reports comes in the same order whatever the threads do.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vavazav::tools {

// The cores this process may run on (taskset and containers limit them on Linux).
unsigned UsableCores();

// The threads to start for `jobs` jobs: `wanted`, or for 0 (or less) one per usable core up to
// `most`; never more than the jobs, never fewer than 1.
int ThreadCount(int wanted, size_t jobs, unsigned most);

class OrderedJobs {
 public:
  // run(worker, job) does job `job` (0 .. jobs-1) with worker `worker` (0 .. workers-1); a worker
  // does one job at a time. With one worker no thread starts: WaitFor runs the job itself.
  OrderedJobs(size_t jobs, size_t workers, std::function<void(size_t, size_t)> run);
  // However the caller ends, no thread outlives what it works on: the jobs left are dropped.
  ~OrderedJobs();
  OrderedJobs(const OrderedJobs&) = delete;
  OrderedJobs& operator=(const OrderedJobs&) = delete;

  // Returns once job `job` is done; what the job wrote is then visible to the caller.
  void WaitFor(size_t job);
  // After the last WaitFor: the threads end.
  void Join();

 private:
  size_t jobs_;
  std::function<void(size_t, size_t)> run_;
  std::mutex lock_;
  std::condition_variable finished_;
  std::vector<bool> done_;  // under lock_
  std::atomic<size_t> next_{0};
  std::vector<std::thread> threads_;
};

}  // namespace vavazav::tools
