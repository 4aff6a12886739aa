#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "platform/clock.h"

namespace platform {

// What a running task may do besides its own work. Passed to every task body.
class TaskContext {
 public:
  virtual ~TaskContext() = default;
  // Suspends this task (other tasks keep running) for the duration. Returns `aborted` as
  // soon as the task has been aborted; the task must then return without doing more work,
  // which is why the result cannot be ignored.
  [[nodiscard]] virtual SleepOutcome sleep(Clock::Duration duration) = 0;
};

using Task = std::move_only_function<void(TaskContext&)>;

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

  // The task stops at its next waiting point and never resumes. A task already past its
  // last waiting point finishes its work.
  void abort();
  // The task runs on, unobserved.
  void detach() &&;
  // True once the task's body has returned (and for a handle without a task).
  bool finished() const;

 private:
  std::shared_ptr<TaskState> state_;
};

// Background tasks on worker threads. Any thread may spawn.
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
