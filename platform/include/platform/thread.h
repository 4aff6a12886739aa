#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/error.h"

namespace platform {

// A joinable thread with a stack size of the caller's choosing.
template <typename T>
class StartedThread;

namespace detail {
struct NativeThread;
void join_native_thread(NativeThread& thread);
void destroy_native_thread(NativeThread* thread);
struct NativeThreadDeleter {
  void operator()(NativeThread* thread) const { destroy_native_thread(thread); }
};
// The thread's type stays incomplete here, so its handle always carries the deleter.
using NativeThreadHandle = std::unique_ptr<NativeThread, NativeThreadDeleter>;
[[nodiscard]] Result<NativeThreadHandle> start_native_thread(const std::string& name,
                                                             std::size_t stack_size,
                                                             std::move_only_function<void()> body);
}  // namespace detail

template <typename T>
class StartedThread {
 public:
  // Waits for the body and gives its result.
  [[nodiscard]] Result<T> join() && {
    detail::join_native_thread(*thread_);
    return std::move(*result_);
  }

 private:
  template <typename U>
  friend Result<StartedThread<U>> thread_spawn_with_stack(const std::string&, std::size_t,
                                                          std::move_only_function<Result<U>()>);
  detail::NativeThreadHandle thread_;
  std::shared_ptr<Result<T>> result_;
};

// Starts `body` on a new thread named `name` with `stack_size` bytes of stack. Fails with the
// system's error when the thread cannot be created.
template <typename T>
[[nodiscard]] Result<StartedThread<T>> thread_spawn_with_stack(
    const std::string& name, std::size_t stack_size, std::move_only_function<Result<T>()> body) {
  auto result = std::make_shared<Result<T>>(fail("thread ended without a result"));
  auto native = detail::start_native_thread(
      name, stack_size, [result, body = std::move(body)]() mutable { *result = body(); });
  if (!native)
    return std::unexpected(native.error());
  StartedThread<T> thread;
  thread.thread_ = std::move(*native);
  thread.result_ = std::move(result);
  return thread;
}

}  // namespace platform
