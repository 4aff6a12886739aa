#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace platform {

// One step of a task: a coroutine that starts when it is awaited and hands its result (or its
// exception) to the coroutine that awaits it. Task bodies and everything they await return
// one:
//
//   platform::Async<int> answer(platform::TaskContext& context) {
//     const platform::SleepOutcome slept = co_await context.sleep(5s);
//     if (slept == platform::SleepOutcome::aborted)
//       co_return 0;
//     co_return 42;
//   }
//
// Never write `co_await` inside the condition of an if, while, for or switch: g++ 12 then
// allocates the coroutine's frame too small and the program writes past it (seen with
// Debian's 12.2). Await into a variable first; tools/check-coroutines refuses the pattern.
//
// Likewise never write a lambda that captures something other than references, pointers and
// plain numbers (a string, a shared pointer) inside a co_await expression, as in
// `co_await context.wait_for<T>([text](Completion<T> done) {...})`: g++ 12 copies such a
// temporary bit for bit and destroys both copies, freeing what it holds twice. Make the
// lambda (or the std::move_only_function) a named variable first and move it in, or use the
// services' own awaiting functions (`notification_show`, `url_open_external`).
// tools/check-coroutines refuses a lambda inside a co_await expression too.
//
// Move-only; destroying an Async that never ran, or that has finished, frees its frame. A
// coroutine lambda's captures live in the lambda, not in the frame: the runtime keeps a
// task's lambda alive until its body has returned, and any other lambda that is a coroutine
// must outlive what it returns.
template <typename T = void>
class [[nodiscard]] Async;

namespace detail {

struct AsyncPromiseBase {
  std::coroutine_handle<> continuation = std::noop_coroutine();
  std::exception_ptr exception;

  std::suspend_always initial_suspend() noexcept { return {}; }

  // Hands control straight to the awaiting coroutine (symmetric transfer), so that a chain
  // of steps that finish at once does not grow the stack.
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <typename Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> finished) noexcept {
      return finished.promise().continuation;
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }

  void unhandled_exception() noexcept { exception = std::current_exception(); }
};

template <typename Promise>
class AsyncFrame {
 public:
  explicit AsyncFrame(std::coroutine_handle<Promise> handle) : handle_(handle) {}
  AsyncFrame(AsyncFrame&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  AsyncFrame& operator=(AsyncFrame&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  AsyncFrame(const AsyncFrame&) = delete;
  AsyncFrame& operator=(const AsyncFrame&) = delete;
  ~AsyncFrame() { reset(); }

  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
    handle_.promise().continuation = awaiting;
    return handle_;
  }

 protected:
  Promise& promise() const { return handle_.promise(); }
  void rethrow_if_failed() const {
    if (handle_.promise().exception)
      std::rethrow_exception(handle_.promise().exception);
  }

 private:
  void reset() {
    if (handle_)
      handle_.destroy();
    handle_ = {};
  }
  std::coroutine_handle<Promise> handle_;
};

template <typename T>
struct AsyncPromise : AsyncPromiseBase {
  std::optional<T> value;
  Async<T> get_return_object();
  void return_value(T result) { value.emplace(std::move(result)); }
};

template <>
struct AsyncPromise<void> : AsyncPromiseBase {
  Async<void> get_return_object();
  void return_void() {}
};

}  // namespace detail

template <typename T>
class [[nodiscard]] Async : public detail::AsyncFrame<detail::AsyncPromise<T>> {
 public:
  using promise_type = detail::AsyncPromise<T>;
  using detail::AsyncFrame<promise_type>::AsyncFrame;

  T await_resume() {
    this->rethrow_if_failed();
    return std::move(*this->promise().value);
  }
};

template <>
class [[nodiscard]] Async<void> : public detail::AsyncFrame<detail::AsyncPromise<void>> {
 public:
  using promise_type = detail::AsyncPromise<void>;
  using detail::AsyncFrame<promise_type>::AsyncFrame;

  void await_resume() { this->rethrow_if_failed(); }
};

namespace detail {

template <typename T>
Async<T> AsyncPromise<T>::get_return_object() {
  return Async<T>(std::coroutine_handle<AsyncPromise<T>>::from_promise(*this));
}

inline Async<void> AsyncPromise<void>::get_return_object() {
  return Async<void>(std::coroutine_handle<AsyncPromise<void>>::from_promise(*this));
}

}  // namespace detail

}  // namespace platform
