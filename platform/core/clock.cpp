#include "platform/clock.h"

namespace platform {

std::uint64_t unix_time_ms(std::chrono::system_clock::time_point time) {
  // Dividing the clock's own count keeps the full range: no multiplication can overflow.
  const auto since_epoch = time.time_since_epoch();
  if (since_epoch.count() < 0)
    return 0;
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch);
  return static_cast<std::uint64_t>(milliseconds.count());
}

}  // namespace platform
