#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/window.h"

namespace platform::fake {

// Every query and request of a window, so that a test can make any one of them fail.
enum class WindowOperation {
  outer_position,
  outer_size,
  inner_size,
  scale_factor,
  current_monitor,
  is_minimized,
  is_maximized,
  is_fullscreen,
  is_visible,
  is_always_on_top,
  set_position,
  show,
  hide,
  set_focus,
  maximize,
  unmaximize,
  minimize,
  set_always_on_top,
  set_content_protected,
  eval,
};

// One request that reached the window, failed or not. Only the fields of its kind are set.
struct WindowRequest {
  WindowOperation operation;
  PhysicalPosition position{};  // set_position
  bool on = false;              // set_always_on_top, set_content_protected
  std::string script{};         // eval

  static WindowRequest plain(WindowOperation operation) { return {.operation = operation}; }
  static WindowRequest move_to(PhysicalPosition position) {
    return {.operation = WindowOperation::set_position, .position = position};
  }
  static WindowRequest always_on_top(bool on) {
    return {.operation = WindowOperation::set_always_on_top, .on = on};
  }
  static WindowRequest content_protected(bool on) {
    return {.operation = WindowOperation::set_content_protected, .on = on};
  }
  static WindowRequest run_script(std::string script) {
    return {.operation = WindowOperation::eval, .script = std::move(script)};
  }

  friend bool operator==(const WindowRequest&, const WindowRequest&) = default;
  // For test failure messages.
  friend std::ostream& operator<<(std::ostream& out, const WindowRequest& request);
};

// What the window's queries answer. Successful requests change it as a real window would:
// a move sets the outer position, hide clears `visible`, and so on.
struct FakeWindowState {
  PhysicalPosition outer_position;
  PhysicalSize inner_size{380, 700};
  // Added to the inner size to give the outer size: the frame and the title bar.
  PhysicalSize frame{2, 32};
  double scale_factor = 1.0;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  bool visible = true;
  bool always_on_top = false;
  bool content_protected = false;
  bool focused = false;
  // The window is on the monitor whose work area it overlaps most, else on the nearest one.
  std::vector<Monitor> monitors{Monitor{.work_area = {{0, 0}, {1920, 1040}}}};

  PhysicalSize outer_size() const {
    return {inner_size.width + frame.width, inner_size.height + frame.height};
  }
};

// An in-memory window for unit tests. Any thread may query and request; handlers run on the
// thread that fires the event, which stands in for the event loop.
class FakeWindow final : public Window {
 public:
  FakeWindow(WindowOptions options, FakeWindowState state);

  const std::string& label() const override { return options_.label; }
  // The options the window was created with.
  const WindowOptions& options() const { return options_; }

  Result<PhysicalPosition> outer_position() override;
  Result<PhysicalSize> outer_size() override;
  Result<PhysicalSize> inner_size() override;
  Result<double> scale_factor() override;
  Result<std::optional<Monitor>> current_monitor() override;
  Result<bool> is_minimized() override;
  Result<bool> is_maximized() override;
  Result<bool> is_fullscreen() override;
  Result<bool> is_visible() override;
  Result<bool> is_always_on_top() override;

  Result<void> set_position(PhysicalPosition position) override;
  Result<void> show() override;
  Result<void> hide() override;
  Result<void> set_focus() override;
  Result<void> maximize() override;
  Result<void> unmaximize() override;
  Result<void> minimize() override;
  Result<void> set_always_on_top(bool on) override;
  Result<void> set_content_protected(bool on) override;
  Result<void> eval(std::string script) override;

  HandlerId add_event_handler(WindowEventHandler handler) override;

  // --- For tests.

  FakeWindowState state() const;
  void edit_state(const std::function<void(FakeWindowState&)>& edit);

  // From now on the operation fails with `message` (a request is still recorded).
  void fail(WindowOperation operation, std::string message = "window operation failed");
  void succeed(WindowOperation operation);

  std::vector<WindowRequest> requests() const;
  void clear_requests();

  // Calls this window's own handlers, in the order they were added.
  void fire(const WindowEvent& event);
  // What the desktop does when the user drags or resizes the window: the state changes, then
  // the event is fired.
  void user_move(PhysicalPosition position);
  void user_resize(PhysicalSize inner_size);
  // The window manager puts the window on top or takes it off (the user in the frame's menu,
  // a window-manager rule): the state changes, then `always_on_top_changed` is fired.
  void window_manager_set_always_on_top(bool on);
  std::size_t handler_count() const;

 private:
  // Must hold `mutex_`.
  Result<void> failure_of(WindowOperation operation) const;
  template <typename T>
  Result<T> answer(WindowOperation operation, T value) const;
  Result<void> request(WindowRequest request, const std::function<void(FakeWindowState&)>& apply);

  const WindowOptions options_;
  mutable std::mutex mutex_;
  FakeWindowState state_;
  std::map<WindowOperation, std::string> failures_;
  std::vector<WindowRequest> requests_;
  std::vector<std::pair<HandlerId, WindowEventHandler>> handlers_;
  HandlerId next_handler_id_ = 1;
};

}  // namespace platform::fake
