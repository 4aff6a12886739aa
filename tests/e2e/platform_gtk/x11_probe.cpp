/*
 * Learns about windows by running xdotool, xprop and xwininfo and parsing the text they print, and
 * asks for changes either through xdotool or with X client messages on GDK's own display
 * connection. The queries share one helper that gives an empty string when a tool cannot be
 * started, so that case reads as no match or false. Window ids are passed around as the text that
 * xdotool prints.
 */
#include "x11_probe.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <glib.h>

#include <regex>
#include <sstream>
#include <vector>

namespace layer_test {
namespace {

std::string run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  // g_spawn_sync finds the end of the arguments by this null. The pointers before it borrow from
  // argv, which outlives the call.
  args.push_back(nullptr);
  char* out = nullptr;
  gint status = 0;
  // Blocks until the tool exits. A false result means it could not be run; a tool that ran and
  // failed still yields whatever it printed.
  if (!g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                    nullptr, &status, nullptr)) {
    return "";
  }
  std::string text = out ? out : "";
  g_free(out);
  return text;
}

}  // namespace

std::optional<std::string> window_id_by_title(const std::string& title) {
  // The title becomes part of a search pattern, anchored at both ends so that a longer title
  // containing it does not match.
  std::istringstream ids(run({"xdotool", "search", "--name", "^" + title + "$"}));
  std::string id;
  // Takes the first id when several are printed; with no output the extraction fails and there is
  // no result.
  if (ids >> id)
    return id;
  return std::nullopt;
}

std::string net_wm_state(const std::string& window_id) {
  return run({"xprop", "-id", window_id, "_NET_WM_STATE"});
}

std::optional<platform::PhysicalPosition> client_origin(const std::string& window_id) {
  std::string text = run({"xwininfo", "-id", window_id});
  std::smatch x, y;
  // The sign is optional because a window partly off the left or top edge has negative
  // coordinates: "Absolute upper-left X:  -12" gives -12. The matches point into text, which must
  // stay alive and unchanged until they are converted.
  if (!std::regex_search(text, x, std::regex(R"(Absolute upper-left X:\s+(-?\d+))")) ||
      !std::regex_search(text, y, std::regex(R"(Absolute upper-left Y:\s+(-?\d+))"))) {
    return std::nullopt;
  }
  return platform::PhysicalPosition{std::stoi(x[1]), std::stoi(y[1])};
}

bool is_viewable(const std::string& window_id) {
  // The other map states, IsUnMapped and IsUnviewable, do not contain this exact spelling.
  return run({"xwininfo", "-id", window_id}).find("IsViewable") != std::string::npos;
}

std::optional<platform::WorkArea> root_work_area() {
  std::string text = run({"xprop", "-root", "_NET_WORKAREA"});
  std::smatch match;
  // The first run of four numbers is taken: "0, 27, 1920, 1053" gives position (0, 27) and size
  // 1920 by 1053.
  if (!std::regex_search(text, match, std::regex(R"((-?\d+), (-?\d+), (\d+), (\d+))"))) {
    return std::nullopt;
  }
  return platform::WorkArea{
      .position = {std::stoi(match[1]), std::stoi(match[2])},
      .size = {static_cast<std::uint32_t>(std::stoul(match[3])),
               static_cast<std::uint32_t>(std::stoul(match[4]))},
  };
}

std::optional<std::string> active_window_id() {
  std::istringstream ids(run({"xdotool", "getactivewindow"}));
  std::string id;
  if (ids >> id)
    return id;
  return std::nullopt;
}

bool request_above(const std::string& window_id, bool on) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XEvent event{};
  event.xclient.type = ClientMessage;
  // The id has to be decimal: read in base ten, "0x2a" would give 0. Text without a leading number
  // makes stoul throw.
  event.xclient.window = static_cast<Window>(std::stoul(window_id));
  event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
  event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_ABOVE", False));
  event.xclient.data.l[3] = 2;  // from a pager or similar tool
  // Goes to the root window, where the window manager listens with these masks; the window meant
  // is named inside the event. A nonzero status says that the event was sent, not that the window
  // manager acted on it.
  Status sent = XSendEvent(display, DefaultRootWindow(display), False,
                           SubstructureRedirectMask | SubstructureNotifyMask, &event);
  // Xlib buffers requests, so without the flush this one could stay in the process.
  XFlush(display);
  return sent != 0;
}

void request_inner_size(const std::string& window_id, int width, int height) {
  // Returns when xdotool has exited, which may be before the window has its new size.
  run({"xdotool", "windowsize", window_id, std::to_string(width), std::to_string(height)});
}

bool request_close(const std::string& window_id) {
  // xdotool's windowclose would destroy the window outright. The window manager's close (its
  // frame's close button) is asked for with _NET_CLOSE_WINDOW and reaches the client as
  // WM_DELETE_WINDOW.
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(std::stoul(window_id));
  event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  // This message has the time first and the source second, unlike the state message above, which
  // has its source in the fourth slot.
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // from a pager or similar tool
  Status sent = XSendEvent(display, DefaultRootWindow(display), False,
                           SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
  return sent != 0;
}

}  // namespace layer_test
