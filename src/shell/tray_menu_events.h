#pragma once

#include <cstdint>
#include <string>

#include "platform/app.h"
#include "platform/menu.h"
#include "platform/window.h"

namespace shell {

// The ids that the menu layer gave the tray menu's items when setup_app created them.
struct TrayMenuIds {
  std::string always_top_item_id;
  std::string logout_item_id;
  std::string quit_item_id;
};

// 항상위 flips the main window's always-on-top state, stores it and sets the item's mark to
// it, 로그아웃 loads the start page anew, 종료 ends the program with code 0. Any other id does
// nothing. Runs on the event-loop thread; reports nothing.
void handle_tray_menu_event(platform::App& app, const TrayMenuIds& ids,
                            const platform::MenuEvent& event);

// The main window's handler for a change of its on-top state by the window manager: the
// 항상위 mark and `alwaysTop` follow it. Other events are ignored. Event-loop thread.
void follow_always_on_top(platform::App& app, const TrayMenuIds& ids,
                          const platform::WindowEvent& event);

// The script that sends the page to the start page under a new `nc`.
std::string logout_script(std::uint64_t nc);

}  // namespace shell
