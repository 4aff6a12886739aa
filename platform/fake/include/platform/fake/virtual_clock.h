#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include "platform/clock.h"

namespace platform::fake {

class VirtualTaskTimer;

// A clock that stands still until a test moves it. It also knows every task of the runtimes
// built on it, so that a test can wait until they have all come to rest:
//
//   auto clock = std::make_shared<fake::VirtualClock>();
//   auto runtime = Runtime::create(clock);
//   runtime->spawn(...);
//   clock->advance(300ms);  // every effect of those 300 ms has happened when this returns
//
// A task is at rest while it sleeps or once it has finished. A task blocked on anything else
// (a lock, a reply from another thread, a `wait_for` of its context) counts as busy, so
// advance() and settle() wait for it.
// Both wait at most settle_limit() of real time and then end the process with a message that
// says how many tasks were still busy: a test must never hang. Call them from the test's
// thread, never from a task.
class VirtualClock final : public Clock {
 public:
  // Starts at an arbitrary monotonic instant and at the wall time 2026-01-01 00:00:00 UTC.
  VirtualClock();

  TimePoint now() const override;
  std::chrono::system_clock::time_point wall_now() const override;
  std::shared_ptr<TaskTimer> start_task() override;

  // Sets the wall time; advance() moves it on together with the monotonic time.
  void set_wall_now(std::chrono::system_clock::time_point time);

  // Moves time forward by `duration` in steps: to each sleeping task's deadline in turn,
  // earliest first, waking the tasks due at that instant and waiting until every task is at
  // rest again before the next step. A task that sleeps anew within the span is woken in
  // turn too.
  void advance(Duration duration);
  // Waits until every task is at rest, without moving time.
  void settle();

  // Tasks started and not finished, and those of them that are sleeping now.
  std::size_t live_tasks() const;
  std::size_t sleeping_tasks() const;

  std::chrono::milliseconds settle_limit() const;
  void set_settle_limit(std::chrono::milliseconds limit);

 private:
  friend class VirtualTaskTimer;
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform::fake
