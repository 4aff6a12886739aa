#pragma once

#include <atomic>
#include <memory>

#include "platform/clock.h"

namespace platform {

// What a task's handle and the runtime share. Owned jointly, so that either may go first.
class TaskState {
 public:
  explicit TaskState(std::shared_ptr<TaskTimer> timer) : timer_(std::move(timer)) {}

  TaskTimer& timer() const { return *timer_; }
  bool finished() const { return finished_.load(std::memory_order_acquire); }
  void mark_finished() { finished_.store(true, std::memory_order_release); }
  bool aborted() const { return aborted_.load(std::memory_order_acquire); }
  void abort() {
    aborted_.store(true, std::memory_order_release);
    timer_->abort();
  }

 private:
  std::shared_ptr<TaskTimer> timer_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> aborted_{false};
};

}  // namespace platform
