/*
 * Answers a close request by saving the window's geometry and hiding the window.
 */
#include "shell/app_window_events.h"

#include "shell/window_geometry.h"

namespace shell {

platform::CloseDecision handle_app_window_event(platform::App& app, platform::Window& window,
                                                const platform::WindowEvent& event) {
  if (event.kind != platform::WindowEventKind::close_requested)
    return platform::CloseDecision::close;
  // The geometry is saved before hiding, while the window is still in its place. A failure to hide
  // is ignored, and the window stays open either way.
  save_window_geometry(app, window);
  (void)window.hide();
  return platform::CloseDecision::keep_open;
}

}  // namespace shell
