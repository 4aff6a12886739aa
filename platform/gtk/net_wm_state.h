#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <optional>

namespace platform::gtk {

// What the window manager says in the window's _NET_WM_STATE about keeping it above others;
// none when the window carries no such property (it is not managed, or not mapped). GTK 3
// reports maximised, minimised and full screen from that property but not "above".
// Loop thread only.
std::optional<bool> net_wm_state_above(GdkWindow* window);

// Calls `changed` on the loop thread each time the window manager rewrites the window's
// _NET_WM_STATE, for as long as the GdkWindow lives; the GdkWindow owns the callback.
void watch_net_wm_state(GdkWindow* window, std::function<void()> changed);

}  // namespace platform::gtk
