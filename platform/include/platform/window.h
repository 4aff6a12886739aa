#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/geometry.h"

namespace platform {

enum class Visible { no, yes };
enum class Decorated { no, yes };
enum class AlwaysOnTop { no, yes };

struct WindowOptions {
  std::string label;
  std::string url;  // loaded from the network
  std::string title;
  LogicalSize inner_size;
  LogicalSize min_inner_size;
  Visible visible = Visible::yes;
  Decorated decorated = Decorated::yes;
  AlwaysOnTop always_on_top = AlwaysOnTop::no;
  // Runs in the top frame only, at the start of every page load, before any script of the
  // page. Empty: none.
  std::string initialization_script;
};

enum class WindowEventKind {
  moved,
  resized,
  close_requested,
  destroyed,
  focus_changed,
  scale_factor_changed,
  theme_changed,
  // The window manager (or the user through it) put the window on top or took it off; not
  // sent for the window's own set_always_on_top.
  always_on_top_changed,
};

struct WindowEvent {
  WindowEventKind kind;
  PhysicalPosition position{};  // moved
  PhysicalSize size{};          // resized (inner size)
  bool focused = false;         // focus_changed
  double scale_factor = 1.0;    // scale_factor_changed
  bool always_on_top = false;   // always_on_top_changed
};

// What a listener decides about a close request.
enum class CloseDecision { close, keep_open };

using WindowEventHandler = std::function<void(const WindowEvent&)>;
using HandlerId = std::uint64_t;

// A native window with its web view. Every method may be called from any thread: on the
// event-loop thread it runs at once; from another thread a request is posted to the loop
// and a query waits for the loop's answer. Every query and request can fail.
class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;

  [[nodiscard]] virtual Result<PhysicalPosition> outer_position() = 0;
  [[nodiscard]] virtual Result<PhysicalSize> outer_size() = 0;
  [[nodiscard]] virtual Result<PhysicalSize> inner_size() = 0;
  [[nodiscard]] virtual Result<double> scale_factor() = 0;
  // The monitor the window is on (the nearest one when it is on none), or none.
  [[nodiscard]] virtual Result<std::optional<Monitor>> current_monitor() = 0;
  [[nodiscard]] virtual Result<bool> is_minimized() = 0;
  [[nodiscard]] virtual Result<bool> is_maximized() = 0;
  [[nodiscard]] virtual Result<bool> is_fullscreen() = 0;
  [[nodiscard]] virtual Result<bool> is_visible() = 0;
  [[nodiscard]] virtual Result<bool> is_always_on_top() = 0;

  // Moves the outer top-left corner (frame included) to the point.
  [[nodiscard]] virtual Result<void> set_position(PhysicalPosition position) = 0;
  [[nodiscard]] virtual Result<void> show() = 0;
  // Gone from the screen and the taskbar; the page is kept.
  [[nodiscard]] virtual Result<void> hide() = 0;
  [[nodiscard]] virtual Result<void> set_focus() = 0;
  [[nodiscard]] virtual Result<void> maximize() = 0;
  [[nodiscard]] virtual Result<void> unmaximize() = 0;
  [[nodiscard]] virtual Result<void> minimize() = 0;
  [[nodiscard]] virtual Result<void> set_always_on_top(bool on) = 0;
  [[nodiscard]] virtual Result<void> set_content_protected(bool on) = 0;
  // Runs the script in the window's current page.
  [[nodiscard]] virtual Result<void> eval(std::string script) = 0;

  // Handlers of this window's events, called on the event-loop thread.
  virtual HandlerId add_event_handler(WindowEventHandler handler) = 0;
};

}  // namespace platform
