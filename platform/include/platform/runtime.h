#pragma once

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/async.h"
#include "platform/clock.h"

namespace platform {

namespace detail {

// The runtime's side of one running task, as its context and awaiters reach it. A task
// waits for one thing at a time.
class TaskLink {
 public:
  virtual ~TaskLink() = default;
  virtual const Clock& clock() const = 0;
  virtual bool aborted() const = 0;
  // On the task's thread, from an awaiter: the task is suspended at `waiting` until the
  // deadline has come or the task is aborted.
  virtual void sleep_until(Clock::TimePoint deadline, std::coroutine_handle<> waiting) = 0;
  // On the task's thread, from an awaiter: the task is suspended at `waiting` until
  // `resume` is called.
  virtual void wait_for_resume(std::coroutine_handle<> waiting) = 0;
  // Any thread: the suspended task continues on a worker thread.
  virtual void resume() = 0;
  // Any thread: what the task waits for will never come; it ends where it stands.
  virtual void abandon() = 0;
};

}  // namespace detail

// The one way to finish what a task waits for in `TaskContext::wait_for`. Move-only; call it
// once, from any thread (a second call does nothing). Dropping it uncalled ends the waiting
// task where it stands, as if its body had returned, so that a lost answer never leaves a
// task suspended for ever.
template <typename T>
class Completion {
 public:
  Completion(std::shared_ptr<detail::TaskLink> link, std::shared_ptr<std::optional<T>> slot)
      : link_(std::move(link)), slot_(std::move(slot)) {}
  Completion(Completion&&) noexcept = default;
  Completion& operator=(Completion&& other) noexcept {
    if (this != &other) {
      drop();
      link_ = std::move(other.link_);
      slot_ = std::move(other.slot_);
    }
    return *this;
  }
  Completion(const Completion&) = delete;
  Completion& operator=(const Completion&) = delete;
  ~Completion() { drop(); }

  void operator()(T value) {
    if (!link_)
      return;
    slot_->emplace(std::move(value));
    std::exchange(link_, nullptr)->resume();
  }

 private:
  void drop() {
    if (link_)
      std::exchange(link_, nullptr)->abandon();
  }
  std::shared_ptr<detail::TaskLink> link_;
  std::shared_ptr<std::optional<T>> slot_;
};

// `co_await context.sleep(d)` gives `aborted` as soon as the task has been aborted (at once
// when it already was), else `elapsed` once `d` has passed on the runtime's clock. A task
// told `aborted` must return without doing more work.
class [[nodiscard]] SleepAwaiter {
 public:
  SleepAwaiter(detail::TaskLink& link, Clock::Duration duration)
      : link_(link), duration_(duration) {}
  bool await_ready() const { return link_.aborted() || duration_ <= Clock::Duration::zero(); }
  void await_suspend(std::coroutine_handle<> waiting) {
    link_.sleep_until(link_.clock().now() + duration_, waiting);
  }
  [[nodiscard]] SleepOutcome await_resume() const {
    return link_.aborted() ? SleepOutcome::aborted : SleepOutcome::elapsed;
  }

 private:
  detail::TaskLink& link_;
  Clock::Duration duration_;
};

// `co_await context.wait_for<T>(start)` calls `start` with a completion and suspends the task,
// holding no thread, until the completion is called; the task then continues on a worker
// thread with the value. An abort does not cut such a wait short: the task sees it at its
// next sleep.
template <typename T>
class [[nodiscard]] WaitAwaiter {
 public:
  WaitAwaiter(std::shared_ptr<detail::TaskLink> link,
              std::move_only_function<void(Completion<T>)> start)
      : link_(std::move(link)), start_(std::move(start)) {}
  bool await_ready() const { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    // Once `start` has the completion, the task may run on (and this frame go) on another
    // thread before `start` returns: nothing of this object is touched after that call.
    auto start = std::move(start_);
    auto link = link_;
    link->wait_for_resume(waiting);
    start(Completion<T>(std::move(link), slot_));
  }
  T await_resume() { return std::move(**slot_); }

 private:
  std::shared_ptr<detail::TaskLink> link_;
  std::move_only_function<void(Completion<T>)> start_;
  std::shared_ptr<std::optional<T>> slot_ = std::make_shared<std::optional<T>>();
};

// What a running task may do besides its own work. Passed to every task body; valid until
// the body has returned.
class TaskContext {
 public:
  explicit TaskContext(std::shared_ptr<detail::TaskLink> link) : link_(std::move(link)) {}

  SleepAwaiter sleep(Clock::Duration duration) { return SleepAwaiter(*link_, duration); }
  template <typename T>
  WaitAwaiter<T> wait_for(std::move_only_function<void(Completion<T>)> start) {
    return WaitAwaiter<T>(link_, std::move(start));
  }
  const Clock& clock() const { return link_->clock(); }

 private:
  std::shared_ptr<detail::TaskLink> link_;
};

// A task body: a coroutine. The runtime keeps the function object (and so a lambda's
// captures) alive until the body has returned.
using Task = std::move_only_function<Async<void>(TaskContext&)>;

class TaskState;

// Owns the right to abort one task. Move-only. Dropping or detaching a handle leaves its
// task running. Safe to use from any thread.
class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(std::shared_ptr<TaskState> state);
  TaskHandle(TaskHandle&&) noexcept = default;
  TaskHandle& operator=(TaskHandle&&) noexcept = default;
  TaskHandle(const TaskHandle&) = delete;
  TaskHandle& operator=(const TaskHandle&) = delete;
  ~TaskHandle() = default;

  // The task stops at its next sleep and never resumes. A task already past its last sleep
  // finishes its work.
  void abort();
  // The task runs on, unobserved.
  void detach() &&;
  // True once the task's body has returned (and for a handle without a task).
  bool finished() const;

 private:
  std::shared_ptr<TaskState> state_;
};

// Background tasks, run by a fixed set of worker threads (about one per core, started as
// work comes). A task that sleeps or waits holds no thread, so any number of tasks may wait
// at once. Task bodies may block only briefly (a file save, a window query that the event
// loop answers). Any thread may spawn.
class Runtime : public std::enable_shared_from_this<Runtime> {
 public:
  // A runtime on the system's clocks.
  static std::shared_ptr<Runtime> create();
  // A runtime on a clock of the caller's (the fake backend's virtual clock).
  static std::shared_ptr<Runtime> create(std::shared_ptr<Clock> clock);

  virtual ~Runtime() = default;
  virtual TaskHandle spawn(Task task) = 0;
  virtual const Clock& clock() const = 0;
};

}  // namespace platform
