#pragma once

#include "platform/app.h"
#include "platform/window.h"

namespace shell {

// Stores `x`, `y` (outer position, physical pixels) and `w`, `h` (inner size, logical pixels)
// of a window in its normal state, and saves at once. A minimised, maximised or full-screen
// window keeps the last normal geometry, which is what the next start should restore.
// Reports nothing: a failed query, store or save leaves the file as it was.
void save_window_geometry(platform::App& app, platform::Window& window);

}  // namespace shell
