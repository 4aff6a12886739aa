#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace platform::gtk {

// A one-time answer that one thread gives and another waits for, at most for a bound. A
// waiter that gave up marks the reply abandoned, so that the answering side can skip work
// that nobody waits for any more. Shared by both sides through a shared pointer.
template <typename T>
class BoundedReply {
 public:
  // The answering side: false when the waiter has already given up.
  bool wanted() {
    std::lock_guard lock(mutex_);
    return !abandoned_;
  }
  void answer(T value) {
    {
      std::lock_guard lock(mutex_);
      value_ = std::move(value);
    }
    answered_.notify_all();
  }

  // The waiting side: the answer, or none once `bound` has passed without one.
  std::optional<T> wait_for(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    if (!answered_.wait_for(lock, bound, [this] { return value_.has_value(); })) {
      abandoned_ = true;
      return std::nullopt;
    }
    return std::move(value_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable answered_;
  std::optional<T> value_;
  bool abandoned_ = false;
};

}  // namespace platform::gtk
