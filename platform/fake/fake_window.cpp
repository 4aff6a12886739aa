/*
 * Stands in for a window by keeping its state in memory. Queries answer from state_ unless a
 * failure is set for them; commands pass through request(), which records them, checks for a
 * failure and then changes the state. A command fires no event by itself: fire() sends one to the
 * handlers, and the user_ and window_manager_ methods change the state and then fire, without
 * recording a request. mutex_ guards the state, failures, requests and handlers, and is free while
 * handlers run.
 */
#include "platform/fake/fake_window.h"

#include "platform/fake/monitor_of.h"

namespace platform::fake {

namespace {

// The switch has no default, so a compiler that checks enum switches can point out an operation
// without a name. The last return covers a value outside the enumerators.
const char* name_of(WindowOperation operation) {
  switch (operation) {
    case WindowOperation::outer_position:
      return "outer_position";
    case WindowOperation::outer_size:
      return "outer_size";
    case WindowOperation::inner_size:
      return "inner_size";
    case WindowOperation::scale_factor:
      return "scale_factor";
    case WindowOperation::current_monitor:
      return "current_monitor";
    case WindowOperation::is_minimized:
      return "is_minimized";
    case WindowOperation::is_maximized:
      return "is_maximized";
    case WindowOperation::is_fullscreen:
      return "is_fullscreen";
    case WindowOperation::is_visible:
      return "is_visible";
    case WindowOperation::is_always_on_top:
      return "is_always_on_top";
    case WindowOperation::set_position:
      return "set_position";
    case WindowOperation::show:
      return "show";
    case WindowOperation::hide:
      return "hide";
    case WindowOperation::set_focus:
      return "set_focus";
    case WindowOperation::maximize:
      return "maximize";
    case WindowOperation::unmaximize:
      return "unmaximize";
    case WindowOperation::minimize:
      return "minimize";
    case WindowOperation::set_always_on_top:
      return "set_always_on_top";
    case WindowOperation::set_content_protected:
      return "set_content_protected";
    case WindowOperation::eval:
      return "eval";
  }
  return "unknown";
}

}  // namespace

// Gives a request the look of a call, with the argument its operation uses: set_position(10, 20),
// set_always_on_top(true) or eval("go()"), and the bare name for the others, such as show. The
// script is written as it is, without escaping.
std::ostream& operator<<(std::ostream& out, const WindowRequest& request) {
  out << name_of(request.operation);
  switch (request.operation) {
    case WindowOperation::set_position:
      return out << "(" << request.position.x << ", " << request.position.y << ")";
    case WindowOperation::set_always_on_top:
    case WindowOperation::set_content_protected:
      return out << "(" << (request.on ? "true" : "false") << ")";
    case WindowOperation::eval:
      return out << "(\"" << request.script << "\")";
    default:
      return out;
  }
}

FakeWindow::FakeWindow(WindowOptions options, FakeWindowState state)
    : options_(std::move(options)), state_(std::move(state)) {}

// The caller holds mutex_. The failure stays in force until succeed() erases it, however often it
// is reported.
Result<void> FakeWindow::failure_of(WindowOperation operation) const {
  const auto failure = failures_.find(operation);
  if (failure != failures_.end())
    return platform::fail(failure->second);
  return {};
}

// The caller holds mutex_ and has already worked out value from the state; it is dropped when a
// failure is set for the operation.
template <typename T>
Result<T> FakeWindow::answer(WindowOperation operation, T value) const {
  if (auto failed = failure_of(operation); !failed)
    return std::unexpected(failed.error());
  return value;
}

Result<PhysicalPosition> FakeWindow::outer_position() {
  std::lock_guard lock(mutex_);
  return answer(WindowOperation::outer_position, state_.outer_position);
}

Result<PhysicalSize> FakeWindow::outer_size() {
  std::lock_guard lock(mutex_);
  return answer(WindowOperation::outer_size, state_.outer_size());
}

Result<PhysicalSize> FakeWindow::inner_size() {
  std::lock_guard lock(mutex_);
  return answer(WindowOperation::inner_size, state_.inner_size);
}

Result<double> FakeWindow::scale_factor() {
  std::lock_guard lock(mutex_);
  return answer(WindowOperation::scale_factor, state_.scale_factor);
}

Result<std::optional<Monitor>> FakeWindow::current_monitor() {
  std::lock_guard lock(mutex_);
  // Worked out from the monitors and the window's present position and size at each call, so
  // moving the window can change the answer.
  return answer(WindowOperation::current_monitor,
                monitor_of(state_.monitors, state_.outer_position, state_.outer_size()));
}

Result<bool> FakeWindow::is_minimized() {
  std::lock_guard lock(mutex_);
  return answer(WindowOperation::is_minimized, state_.minimized);
}

Result<bool> FakeWindow::is_maximized() {
  std::lock_guard lock(mutex_);
  return answer(WindowOperation::is_maximized, state_.maximized);
}

Result<bool> FakeWindow::is_fullscreen() {
  std::lock_guard lock(mutex_);
  return answer(WindowOperation::is_fullscreen, state_.fullscreen);
}

Result<bool> FakeWindow::is_visible() {
  std::lock_guard lock(mutex_);
  return answer(WindowOperation::is_visible, state_.visible);
}

Result<bool> FakeWindow::is_always_on_top() {
  std::lock_guard lock(mutex_);
  return answer(WindowOperation::is_always_on_top, state_.always_on_top);
}

// A request that is made to fail is still recorded but leaves the state as it was. apply runs
// under mutex_, so it must work on the state it is given and not call the window's methods, which
// would lock it again.
Result<void> FakeWindow::request(WindowRequest request,
                                 const std::function<void(FakeWindowState&)>& apply) {
  std::lock_guard lock(mutex_);
  // Read before the request is moved into the list.
  const WindowOperation operation = request.operation;
  requests_.push_back(std::move(request));
  if (auto failed = failure_of(operation); !failed)
    return failed;
  apply(state_);
  return {};
}

Result<void> FakeWindow::set_position(PhysicalPosition position) {
  return request(WindowRequest::move_to(position),
                 [&](FakeWindowState& state) { state.outer_position = position; });
}

Result<void> FakeWindow::show() {
  return request(WindowRequest::plain(WindowOperation::show),
                 [](FakeWindowState& state) { state.visible = true; });
}

// A hidden window does not keep the focus, and show() does not give it back; that takes
// set_focus().
Result<void> FakeWindow::hide() {
  return request(WindowRequest::plain(WindowOperation::hide), [](FakeWindowState& state) {
    state.visible = false;
    state.focused = false;
  });
}

// On a hidden window this succeeds and is recorded, but leaves focused false.
Result<void> FakeWindow::set_focus() {
  return request(WindowRequest::plain(WindowOperation::set_focus),
                 [](FakeWindowState& state) { state.focused = state.visible; });
}

Result<void> FakeWindow::maximize() {
  return request(WindowRequest::plain(WindowOperation::maximize), [](FakeWindowState& state) {
    state.maximized = true;
    state.minimized = false;
  });
}

Result<void> FakeWindow::unmaximize() {
  return request(WindowRequest::plain(WindowOperation::unmaximize),
                 [](FakeWindowState& state) { state.maximized = false; });
}

// maximized is left as it is, so a window can report both at once; maximize() clears minimized
// again.
Result<void> FakeWindow::minimize() {
  return request(WindowRequest::plain(WindowOperation::minimize), [](FakeWindowState& state) {
    state.minimized = true;
    state.focused = false;
  });
}

Result<void> FakeWindow::set_always_on_top(bool on) {
  return request(WindowRequest::always_on_top(on),
                 [on](FakeWindowState& state) { state.always_on_top = on; });
}

Result<void> FakeWindow::set_content_protected(bool on) {
  return request(WindowRequest::content_protected(on),
                 [on](FakeWindowState& state) { state.content_protected = on; });
}

// The script is recorded and not run.
Result<void> FakeWindow::eval(std::string script) {
  return request(WindowRequest::run_script(std::move(script)), [](FakeWindowState&) {});
}

HandlerId FakeWindow::add_event_handler(WindowEventHandler handler) {
  std::lock_guard lock(mutex_);
  const HandlerId id = next_handler_id_++;
  handlers_.emplace_back(id, std::move(handler));
  return id;
}

FakeWindowState FakeWindow::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// Changes the state without recording a request or firing an event. edit runs under mutex_, so it
// too must keep off the window's methods.
void FakeWindow::edit_state(const std::function<void(FakeWindowState&)>& edit) {
  std::lock_guard lock(mutex_);
  edit(state_);
}

void FakeWindow::fail(WindowOperation operation, std::string message) {
  std::lock_guard lock(mutex_);
  failures_[operation] = std::move(message);
}

void FakeWindow::succeed(WindowOperation operation) {
  std::lock_guard lock(mutex_);
  failures_.erase(operation);
}

std::vector<WindowRequest> FakeWindow::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// State, failures and handlers stay, so a caller can look at just the requests made from here on.
void FakeWindow::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

// Calls the handlers in the order they were added. One added by a handler during the call does not
// get this event.
void FakeWindow::fire(const WindowEvent& event) {
  // Copied out so that a handler may query the window, or add a handler, without deadlock.
  std::vector<WindowEventHandler> handlers;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, handler] : handlers_)
      handlers.push_back(handler);
  }
  for (const auto& handler : handlers)
    handler(event);
}

// The state changes before the event goes out, so a handler that asks for the position gets the
// new one. edit_state has let go of mutex_ by the time fire() takes it.
void FakeWindow::user_move(PhysicalPosition position) {
  edit_state([&](FakeWindowState& state) { state.outer_position = position; });
  fire({.kind = WindowEventKind::moved, .position = position});
}

void FakeWindow::user_resize(PhysicalSize inner_size) {
  edit_state([&](FakeWindowState& state) { state.inner_size = inner_size; });
  fire({.kind = WindowEventKind::resized, .size = inner_size});
}

// Unlike set_always_on_top, this leaves requests() alone and ignores a failure set for that
// operation.
void FakeWindow::window_manager_set_always_on_top(bool on) {
  edit_state([&](FakeWindowState& state) { state.always_on_top = on; });
  fire({.kind = WindowEventKind::always_on_top_changed, .always_on_top = on});
}

std::size_t FakeWindow::handler_count() const {
  std::lock_guard lock(mutex_);
  return handlers_.size();
}

}  // namespace platform::fake
