/*
 * Runs numbered jobs on worker threads that draw the next number from one atomic counter, while
 * the owner waits for results job by job under a mutex and a condition variable. With one worker
 * there is no thread and the wait itself runs the job, so the owner waits for each job exactly
 * once.
 */
#include "tools/export/thread_pool.h"

#include <algorithm>
#include <utility>

#ifdef __linux__
#include <sched.h>
#endif

namespace vavazav::tools {

unsigned UsableCores() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
  }
#endif
  return std::max(std::thread::hardware_concurrency(), 1u);
}

int ThreadCount(int wanted, size_t jobs, unsigned most) {
  if (wanted <= 0) wanted = static_cast<int>(std::min(UsableCores(), most));
  return static_cast<int>(
      std::clamp<size_t>(static_cast<size_t>(std::max(wanted, 1)), 1, std::max<size_t>(jobs, 1)));
}

OrderedJobs::OrderedJobs(size_t jobs, size_t workers, std::function<void(size_t, size_t)> run)
    : jobs_(jobs), run_(std::move(run)), done_(jobs, false) {
  if (workers <= 1) return;
  for (size_t w = 0; w < workers; ++w) {
    threads_.emplace_back([this, w] {
      for (size_t j; (j = next_.fetch_add(1)) < jobs_;) {
        run_(w, j);
        {
          const std::lock_guard<std::mutex> hold(lock_);
          done_[j] = true;
        }
        finished_.notify_one();
      }
    });
  }
}

OrderedJobs::~OrderedJobs() {
  // With the counter at the end each worker's next draw fails, and it stops after the job it is
  // on.
  next_.store(jobs_);
  Join();
}

void OrderedJobs::WaitFor(size_t job) {
  if (threads_.empty()) {
    run_(0, job);
    return;
  }
  std::unique_lock<std::mutex> hold(lock_);
  finished_.wait(hold, [this, job] { return done_[job]; });
}

void OrderedJobs::Join() {
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
}

}  // namespace vavazav::tools
