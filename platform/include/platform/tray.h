/*
 * Describes a tray icon to App::tray_icon_create and carries its clicks and pointer moves back to
 * the handlers given there.
 */
#pragma once

#include <functional>
#include <string>

#include "platform/image.h"
#include "platform/menu.h"

namespace platform {

// Only declared, since app.h includes this header.
class App;

enum class TrayEventKind { click, double_click, enter, move, leave };
enum class MouseButton { left, right, middle };
enum class ButtonState { down, up };

// Test `kind` first: a default-filled move event still reads as left button, up.
struct TrayEvent {
  TrayEventKind kind = TrayEventKind::click;
  MouseButton button = MouseButton::left;
  ButtonState state = ButtonState::up;  // clicks only
};

// Handlers run on the event-loop thread.
struct TrayIconOptions {
  RgbaImage icon;
  Menu menu;
  std::string tooltip;
  std::function<void(App&, const MenuEvent&)> on_menu_event;
  std::function<void(App&, const TrayEvent&)> on_icon_event;
};

}  // namespace platform
