#pragma once

#include "platform/geometry.h"
#include "platform/window.h"

namespace shell {

// Where the frame's bottom-right corner lands EDGE_MARGIN inside the work area's.
platform::PhysicalPosition corner_position(const platform::WorkArea& work_area,
                                           platform::PhysicalSize outer_size);

// The position nearest to `position` that keeps the window inside the work area, axis by
// axis. A window larger than the work area ends on its right (bottom) edge, overhanging at the
// left (top).
platform::PhysicalPosition clamp_into(const platform::WorkArea& work_area,
                                      platform::PhysicalPosition position,
                                      platform::PhysicalSize outer_size);

// Without a stored position: the window goes to the corner of the work area it is on, kept
// inside the work area as `clamp_into` does when it is too large for the margin. Without a
// monitor it stays where the system put it.
void place_in_corner(platform::Window& window);

// Later starts: the window goes back where it was, then inside the work area of the monitor
// it is now on, which may not be the one it was on when it was saved.
void place_at_stored_position(platform::Window& window, platform::PhysicalPosition position);

}  // namespace shell
