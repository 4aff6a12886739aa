#include "shell/main_window_events.h"

#include "shell/window_constants.h"
#include "shell/window_geometry.h"

namespace shell {

platform::Task save_after_delay(std::shared_ptr<platform::App> app,
                                std::shared_ptr<platform::Window> window) {
  return [app = std::move(app),
          window = std::move(window)](platform::TaskContext& context) -> platform::Async<void> {
    const platform::SleepOutcome slept = co_await context.sleep(SAVE_DELAY);
    if (slept == platform::SleepOutcome::aborted)
      co_return;
    save_window_geometry(*app, *window);
  };
}

void handle_main_window_event(platform::App& app, const std::shared_ptr<platform::Window>& window,
                              PendingSave& pending_save, const platform::WindowEvent& event) {
  if (event.kind != platform::WindowEventKind::moved &&
      event.kind != platform::WindowEventKind::resized)
    return;
  // One lock covers the abort and the new spawn, so the stored handle belongs to the newest save.
  std::lock_guard lock(pending_save.mutex);
  if (pending_save.task) {
    pending_save.task->abort();
    pending_save.task.reset();
  }
  pending_save.task = app.runtime().spawn(save_after_delay(app.shared(), window));
}

platform::WindowEventHandler main_window_event_handler(
    platform::App& app, const std::shared_ptr<platform::Window>& window,
    std::shared_ptr<PendingSave> pending_save) {
  return [weak_app = std::weak_ptr<platform::App>(app.shared()),
          weak_window = std::weak_ptr<platform::Window>(window),
          pending_save = std::move(pending_save)](const platform::WindowEvent& event) {
    // The strong pointers hold for the length of this call; if either object is gone, the event is
    // dropped.
    const std::shared_ptr<platform::App> app = weak_app.lock();
    const std::shared_ptr<platform::Window> window = weak_window.lock();
    if (!app || !window)
      return;
    handle_main_window_event(*app, window, *pending_save, event);
  };
}

}  // namespace shell
