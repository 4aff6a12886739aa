#pragma once

#include <memory>

#include "platform/app.h"
#include "platform/runtime.h"
#include "platform/window.h"
#include "shell/pending_save.h"

namespace shell {

// Waits SAVE_DELAY, then saves the window's geometry, unless it is aborted while it waits.
[[nodiscard]] platform::Task save_after_delay(std::shared_ptr<platform::App> app,
                                              std::shared_ptr<platform::Window> window);

// A move or resize of the main window cancels the save still waiting and starts a new one, so
// that a drag ends in a single write once the window has kept still for SAVE_DELAY. Every
// other event is ignored. Runs on the event-loop thread.
void handle_main_window_event(platform::App& app, const std::shared_ptr<platform::Window>& window,
                              PendingSave& pending_save, const platform::WindowEvent& event);

// The handler that setup_app registers on the main window. It holds the window and the
// application weakly, since the window owns the handler.
[[nodiscard]] platform::WindowEventHandler main_window_event_handler(
    platform::App& app, const std::shared_ptr<platform::Window>& window,
    std::shared_ptr<PendingSave> pending_save);

}  // namespace shell
