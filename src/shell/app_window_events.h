#pragma once

#include "platform/app.h"
#include "platform/window.h"

namespace shell {

// Closing the main window only hides it: the tray icon brings it back, and 종료 is the one way
// to end the program. The geometry is saved at once; a save still waiting from the last move is
// left alone. Returns keep_open for a close request; every other event is ignored, and the
// decision returned for it means nothing.
platform::CloseDecision handle_app_window_event(platform::App& app, platform::Window& window,
                                                const platform::WindowEvent& event);

}  // namespace shell
