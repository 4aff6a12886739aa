#include "shell/tray_icon_events.h"

#include "shell/window_constants.h"

namespace shell {

void handle_tray_icon_event(platform::App& app, const platform::TrayEvent& event) {
  if (event.kind != platform::TrayEventKind::click || event.button != platform::MouseButton::left ||
      event.state != platform::ButtonState::up)
    return;
  const std::shared_ptr<platform::Window> window = app.window_get(MAIN_WINDOW_LABEL);
  if (!window)
    return;
  // A window that cannot tell whether it is shown is shown: the user clicked to get it back.
  if (window->is_visible().value_or(false)) {
    (void)window->hide();
    return;
  }
  (void)window->show();
  (void)window->set_focus();
}

}  // namespace shell
