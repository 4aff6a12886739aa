#include "worker_pool.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>

namespace platform {

WorkerPool::WorkerPool(std::size_t max_workers)
    : max_workers_(std::max<std::size_t>(1, max_workers)) {}

WorkerPool::~WorkerPool() {
  (void)stop();
  // A pool destroyed on its own worker: that thread (and any other still running) must not
  // be joined or left joinable.
  for (std::thread& thread : threads_) {
    if (thread.joinable())
      thread.detach();
  }
}

bool WorkerPool::post(std::move_only_function<void()> job) {
  std::unique_lock lock(mutex_);
  if (stopped_)
    return false;
  jobs_.push_back(std::move(job));
  if (idle_ > 0) {
    lock.unlock();
    work_arrived_.notify_one();
    return true;
  }
  if (threads_.size() < max_workers_) {
    try {
      threads_.emplace_back([self = shared_from_this()] { self->work(); });
    } catch (const std::system_error&) {
      // No thread to be had now: a running worker takes the job, or the next post tries
      // again. With none at all, the job can never run.
      if (threads_.empty()) {
        jobs_.pop_back();
        return false;
      }
    }
  }
  return true;
}

bool WorkerPool::stop() {
  std::vector<std::thread> threads;
  std::deque<std::move_only_function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    dropped.swap(jobs_);
    if (!on_worker_thread_locked())
      threads.swap(threads_);
  }
  work_arrived_.notify_all();
  dropped.clear();
  for (std::thread& thread : threads)
    thread.join();
  std::lock_guard lock(mutex_);
  return threads_.empty();
}

bool WorkerPool::on_worker_thread() const {
  std::lock_guard lock(mutex_);
  return on_worker_thread_locked();
}

bool WorkerPool::on_worker_thread_locked() const {
  const auto self = std::this_thread::get_id();
  return std::ranges::any_of(threads_,
                             [self](const std::thread& thread) { return thread.get_id() == self; });
}

void WorkerPool::work() {
  // Named, so that a debugger or a look at /proc tells the workers from other threads.
  (void)pthread_setname_np(pthread_self(), "velmor-worker");
  std::unique_lock lock(mutex_);
  while (true) {
    if (stopped_)
      return;
    if (jobs_.empty()) {
      ++idle_;
      work_arrived_.wait(lock, [this] { return stopped_ || !jobs_.empty(); });
      --idle_;
      continue;
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    job = nullptr;  // what the job held goes before the next one is taken
    lock.lock();
  }
}

}  // namespace platform
