#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// A fixed number of worker threads that run posted jobs in order of posting. Threads start
// as work arrives, up to the limit, and wait without waking while there is none. Owned through
// a shared pointer, which each worker holds too, so that the pool may go on any thread.
class WorkerPool : public std::enable_shared_from_this<WorkerPool> {
 public:
  explicit WorkerPool(std::size_t max_workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Any thread. False when the job will never run: the pool has stopped, or it has no
  // thread and none could be started.
  bool post(std::move_only_function<void()> job);

  // Stops taking jobs, drops those not started and waits for the running ones, unless
  // called from one of the pool's own threads (which cannot wait for itself). True when
  // every worker has ended.
  bool stop();

  bool on_worker_thread() const;

 private:
  bool on_worker_thread_locked() const;
  void work();

  const std::size_t max_workers_;
  mutable std::mutex mutex_;
  std::condition_variable work_arrived_;
  std::deque<std::move_only_function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopped_ = false;
};

}  // namespace platform
