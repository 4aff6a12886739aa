#pragma once

#include <optional>
#include <string>

#include "platform/geometry.h"

namespace layer_test {

// What the X server and the window manager say about a window, asked by its (unique) title
// with the standard X tools, independently of the backend under test.
std::optional<std::string> window_id_by_title(const std::string& title);
// The _NET_WM_STATE atoms the window manager set on the window, as xprop prints them.
std::string net_wm_state(const std::string& window_id);
// Where the X server has the window's own (inner) top-left corner, in root coordinates.
std::optional<platform::PhysicalPosition> client_origin(const std::string& window_id);
// Whether the window is mapped (viewable) on screen.
bool is_viewable(const std::string& window_id);
// The root window's _NET_WORKAREA for the first desktop.
std::optional<platform::WorkArea> root_work_area();
// The window that has the input focus, as the window manager announces it.
std::optional<std::string> active_window_id();
// Asks the window manager to put the window above others or take it off, as its frame's menu
// does, without the application's doing.
bool request_above(const std::string& window_id, bool on);
// Asks the X server to resize the window's inner area, as a user's drag of the frame does.
void request_inner_size(const std::string& window_id, int width, int height);
// Asks the window manager to close the window, as its close button does.
bool request_close(const std::string& window_id);

}  // namespace layer_test
