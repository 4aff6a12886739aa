#pragma once

#include "platform/clock.h"

namespace platform {

// The system's steady and wall clocks; a task waits on a condition variable of its own.
class RealClock final : public Clock {
 public:
  TimePoint now() const override;
  std::chrono::system_clock::time_point wall_now() const override;
  std::shared_ptr<TaskTimer> start_task() override;
};

}  // namespace platform
