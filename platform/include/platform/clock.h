#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

enum class SleepOutcome { elapsed, aborted };

// The clock's side of one running task: where the task's sleeps are timed, and how an abort
// reaches a sleeping task. The runtime gets one from its clock for every task it starts.
class TaskTimer {
 public:
  using TimePoint = std::chrono::time_point<std::chrono::steady_clock, std::chrono::nanoseconds>;
  using Wake = std::move_only_function<void()>;

  virtual ~TaskTimer() = default;
  // Any thread; one sleep at a time. Calls `wake` exactly once, from a thread of the clock's
  // or from `abort`: when the deadline has come, or as soon as the task is aborted (at once,
  // inside this call, when it already was).
  virtual void sleep_until(TimePoint deadline, Wake wake) = 0;
  // Any thread. Wakes a sleeping task; every later sleep wakes at once.
  virtual void abort() = 0;
  // Any thread, once: the task has ended, its body returned or the task ended where it stood.
  virtual void finish() = 0;
};

// The runtime's clock. The real one reads the system's clocks; the fake backend's virtual
// clock only moves when a test moves it, so that tests of delays never sleep for real.
class Clock {
 public:
  using Duration = std::chrono::nanoseconds;
  using TimePoint = TaskTimer::TimePoint;

  virtual ~Clock() = default;
  // Monotonic time, for delays and time-outs.
  virtual TimePoint now() const = 0;
  // Wall-clock time, for time stamps such as the start address's `nc`.
  virtual std::chrono::system_clock::time_point wall_now() const = 0;
  // Any thread. Called by the runtime for each task before the task first runs, so that a
  // virtual clock knows at every moment which tasks are still busy.
  virtual std::shared_ptr<TaskTimer> start_task() = 0;
};

// Milliseconds since the Unix epoch, rounded down; 0 for any time before the epoch.
std::uint64_t unix_time_ms(std::chrono::system_clock::time_point time);

}  // namespace platform
