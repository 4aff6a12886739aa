#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace platform {

enum class SleepOutcome { elapsed, aborted };

// The clock's side of one running task: the place where the task waits, and the way an abort
// reaches it there. The runtime gets one from its clock for every task it starts.
class TaskTimer {
 public:
  using TimePoint = std::chrono::time_point<std::chrono::steady_clock, std::chrono::nanoseconds>;

  virtual ~TaskTimer() = default;
  // Called on the task's own thread. Blocks until `deadline` has come or the task has been
  // aborted; once aborted, every call returns `aborted` at once.
  [[nodiscard]] virtual SleepOutcome sleep_until(TimePoint deadline) = 0;
  // Any thread. Wakes a waiting task, or makes its next wait return at once.
  virtual void abort() = 0;
  // Called on the task's thread when its body has returned.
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
  // Any thread. Called by the runtime for each task before the task's thread starts, so that a
  // virtual clock knows at every moment which tasks are still busy.
  virtual std::shared_ptr<TaskTimer> start_task() = 0;
};

// Milliseconds since the Unix epoch, rounded down; 0 for any time before the epoch.
std::uint64_t unix_time_ms(std::chrono::system_clock::time_point time);

}  // namespace platform
