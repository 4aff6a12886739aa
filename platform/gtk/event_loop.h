#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace platform::gtk {

// The one way to hand work to GTK's main loop. Posted callbacks run on the loop thread in the
// order they were posted, also when one of them runs the main loop itself (a new window waits
// for its map); a burst of posts costs one idle source, not one per callback.
// Any thread may post; `call` may be used from any thread as well.
class EventLoop : public std::enable_shared_from_this<EventLoop> {
 public:
  using Work = std::move_only_function<void()>;

  // The calling thread becomes the loop thread.
  static std::shared_ptr<EventLoop> create_on_this_thread();

  bool is_loop_thread() const { return std::this_thread::get_id() == loop_thread_; }

  // Runs `work` on the loop thread, later, never inline.
  void post(Work work);

  // Runs `query` on the loop thread and gives its result. On the loop thread it runs inline:
  // the loop must never wait for itself. From another thread it waits at most `patience`
  // for the loop's answer.
  static constexpr std::chrono::milliseconds default_patience{5000};
  template <typename T>
  [[nodiscard]] Result<T> call(std::move_only_function<Result<T>()> query,
                               std::chrono::milliseconds patience = default_patience);

 private:
  EventLoop() : loop_thread_(std::this_thread::get_id()) {}
  // Runs the work queued so far; true when more has been queued since.
  bool drain();

  std::thread::id loop_thread_;
  std::mutex mutex_;
  std::vector<Work> queue_;
  bool wake_up_pending_ = false;
};

template <typename T>
Result<T> EventLoop::call(std::move_only_function<Result<T>()> query,
                          std::chrono::milliseconds patience) {
  if (is_loop_thread())
    return query();

  // Shared with the posted callback, which may still run after a caller gave up waiting.
  struct Answer {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<Result<T>> value;
  };
  auto answer = std::make_shared<Answer>();
  post([answer, query = std::move(query)]() mutable {
    auto value = query();
    std::lock_guard lock(answer->mutex);
    answer->value.emplace(std::move(value));
    answer->ready.notify_all();
  });
  std::unique_lock lock(answer->mutex);
  if (!answer->ready.wait_for(lock, patience, [&] { return answer->value.has_value(); })) {
    return fail("the event loop did not answer in time");
  }
  return std::move(*answer->value);
}

}  // namespace platform::gtk
