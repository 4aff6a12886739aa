#pragma once

#include <memory>

#include "platform/clock.h"

namespace platform {

// The system's steady and wall clocks. Sleeps are timed by one thread of the clock's own,
// started at the first sleep, which waits without waking while no task sleeps.
class RealClock final : public Clock {
 public:
  RealClock();
  ~RealClock() override;

  TimePoint now() const override;
  std::chrono::system_clock::time_point wall_now() const override;
  std::shared_ptr<TaskTimer> start_task() override;

  struct Timers;

 private:
  std::shared_ptr<Timers> timers_;
};

}  // namespace platform
