#include "bridge/sync_command.h"

#include <memory>
#include <string>
#include <utility>

#include "bridge/openable_address.h"
#include "bridge/sync_message.h"
#include "config/product.h"
#include "platform/app.h"
#include "platform/runtime.h"
#include "shell/window_constants.h"

namespace bridge {
namespace {

using platform::Result;

// The call of one `sync` task. The page gets null whatever happened, also when the task
// ends without reaching its reply (a service that dropped the answer it owed ends the
// waiting task where it stands).
class SyncCall {
 public:
  explicit SyncCall(platform::PageCall call) : call_(std::move(call)) {}
  SyncCall(SyncCall&&) noexcept = default;
  SyncCall& operator=(SyncCall&&) = delete;
  SyncCall(const SyncCall&) = delete;
  SyncCall& operator=(const SyncCall&) = delete;
  ~SyncCall() { std::move(call_).resolve(nullptr); }

  platform::PageCall& get() { return call_; }

 private:
  platform::PageCall call_;
};

platform::Async<void> show_notification(platform::TaskContext& context, platform::App& app,
                                        const SyncMessage& message) {
  std::string title = message.tit.value_or(std::string(config::PRODUCT_NAME));
  std::string body = message.msg.value_or("");
  const Result<void> shown = co_await platform::notification_show(
      context, app.notifications(), std::move(title), std::move(body));
  (void)shown;  // a notification that could not be shown is dropped
}

platform::Async<void> open_address(platform::TaskContext& context, platform::App& app,
                                   const SyncMessage& message) {
  if (!message.url)
    co_return;
  std::optional<std::string> address = openable_address(*message.url);
  if (!address)
    co_return;
  const Result<void> opened =
      co_await platform::url_open_external(context, app.url_opener(), std::move(*address));
  (void)opened;  // an address that could not be handed over is dropped
}

// The window's own state decides: a window that cannot tell is maximised.
void toggle_maximized(platform::Window& window) {
  const Result<bool> maximized = window.is_maximized();
  if (maximized && *maximized)
    (void)window.unmaximize();
  else
    (void)window.maximize();
}

// Every failure of a window request is dropped.
void change_window(SyncAction action, const SyncMessage& message, platform::Window& window) {
  switch (action) {
    case SyncAction::maxi:
      toggle_maximized(window);
      return;
    case SyncAction::mini:
      (void)window.minimize();
      return;
    case SyncAction::quit:
    case SyncAction::close:
      // Hidden, never ended: the tray icon brings the window back.
      (void)window.hide();
      return;
    case SyncAction::contentprotection:
      (void)window.set_content_protected(message.enable);
      return;
    case SyncAction::noti:
    case SyncAction::open:
      return;
  }
}

platform::Async<void> perform(platform::TaskContext& context, platform::App& app,
                              const SyncMessage& message,
                              const std::shared_ptr<platform::Window>& main_window) {
  const std::optional<SyncAction> action = message.gbn ? sync_action(*message.gbn) : std::nullopt;
  if (!action)
    co_return;
  if (*action == SyncAction::noti) {
    co_await show_notification(context, app, message);
  } else if (*action == SyncAction::open) {
    co_await open_address(context, app, message);
  } else if (main_window) {
    change_window(*action, message, *main_window);
  }
}

platform::Async<void> run_sync(platform::TaskContext& context, platform::PageCall& call) {
  const auto app = call.app();
  if (!app) {
    std::move(call).reject(app.error().message);
    co_return;
  }
  const auto jb = call.json_arg("jb");
  if (!jb) {
    std::move(call).reject(jb.error().message);
    co_return;
  }
  const SyncMessage message = read_sync_message(*jb);
  // Looked up afresh on every call, before the action: the window may have gone meanwhile.
  const std::shared_ptr<platform::Window> main_window =
      (*app)->window_get(shell::MAIN_WINDOW_LABEL);
  co_await perform(context, **app, message, main_window);
  std::move(call).resolve(nullptr);
}

}  // namespace

void start_sync(platform::PageCall call) {
  const auto app = call.app();
  if (!app) {
    std::move(call).reject(app.error().message);
    return;
  }
  // The task owns the call from here on and answers it when it ends.
  (void)(*app)->runtime().spawn(
      [sync = SyncCall(std::move(call))](platform::TaskContext& context) mutable
      -> platform::Async<void> { co_await run_sync(context, sync.get()); });
}

}  // namespace bridge
