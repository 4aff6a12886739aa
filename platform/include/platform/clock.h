#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// The runtime's clock. The real one reads the system's clocks; the fake backend's virtual
// clock only moves when a test moves it, so that tests of delays never sleep for real.
class Clock {
 public:
  using Duration = std::chrono::nanoseconds;
  using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

  virtual ~Clock() = default;
  // Monotonic time, for delays and time-outs.
  virtual TimePoint now() const = 0;
  // Wall-clock time, for time stamps such as the start address's `nc`.
  virtual std::chrono::system_clock::time_point wall_now() const = 0;
};

// Milliseconds since the Unix epoch, rounded down; 0 for any time before the epoch.
std::uint64_t unix_time_ms(std::chrono::system_clock::time_point time);

}  // namespace platform
