#pragma once

#include <optional>
#include <vector>

#include "platform/geometry.h"

namespace platform::fake {

// The monitor that a window with this outer rectangle is on, as desktops decide it: the one
// whose work area it overlaps most, else (on none) the nearest one; none without monitors.
std::optional<Monitor> monitor_of(const std::vector<Monitor>& monitors, PhysicalPosition position,
                                  PhysicalSize size);

}  // namespace platform::fake
