#pragma once

#include "platform/app.h"
#include "platform/error.h"

namespace shell {

// The set-up step that the shell calls once, on the event-loop thread, when its loop has
// started: the main window at its stored or default place, its move-and-resize handler, the
// tray icon with its menu, and the background tasks. An error ends the process with code 101
// after "Failed to setup app: " and the error's text.
[[nodiscard]] platform::Result<void> setup_app(platform::App& app);

}  // namespace shell
