#include "lib/setup_app.h"

#include <memory>
#include <string>
#include <vector>

#include "bridge/page_bridge_script.h"
#include "config/product.h"
#include "platform/clock.h"
#include "push/push_loop.h"
#include "shell/embedded_assets.h"
#include "shell/main_window_events.h"
#include "shell/pending_save.h"
#include "shell/start_address.h"
#include "shell/stored_window_settings.h"
#include "shell/tray_icon_events.h"
#include "shell/tray_menu_events.h"
#include "shell/window_constants.h"
#include "shell/window_placement.h"
#include "update/update_task.h"

namespace shell {
namespace {

platform::WindowOptions main_window_options(const StoredWindowSettings& settings,
                                            std::string address) {
  return {
      .label = std::string(MAIN_WINDOW_LABEL),
      .url = std::move(address),
      .title = std::string(config::PRODUCT_NAME),
      .inner_size = {static_cast<double>(settings.width), static_cast<double>(settings.height)},
      .min_inner_size = {MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT},
      .visible = platform::Visible::yes,
      .decorated = platform::Decorated::yes,
      .always_on_top =
          settings.always_on_top ? platform::AlwaysOnTop::yes : platform::AlwaysOnTop::no,
      .initialization_script = std::string(bridge::page_bridge_script()),
  };
}

// Each spawned on the runtime and detached at once: neither is awaited nor cancelled.
void start_background_tasks(platform::App& app) {
  app.runtime()
      .spawn([app = std::weak_ptr<platform::App>(app.shared())](platform::TaskContext& context) {
        return update::update_task(app, context);
      })
      .detach();
  app.runtime()
      .spawn([app = std::weak_ptr<platform::App>(app.shared())](platform::TaskContext& context) {
        return push::push_loop(app, context);
      })
      .detach();
}

}  // namespace

platform::Result<void> setup_app(platform::App& app) {
  StoredWindowSettings settings;
  {
    const auto store = app.settings().open(SETTINGS_FILE);
    if (!store)
      return std::unexpected(store.error());
    settings = read_stored_window_settings(**store);
  }

  const std::uint64_t nc = platform::unix_time_ms(app.runtime().clock().wall_now());
  auto window = app.window_create(main_window_options(settings, start_address(nc)));
  if (!window)
    return std::unexpected(window.error());

  if (settings.position)
    place_at_stored_position(**window, *settings.position);
  else
    place_in_corner(**window);

  auto pending_save = std::make_shared<PendingSave>();
  (*window)->add_event_handler(main_window_event_handler(app, *window, pending_save));

  auto icon = app.image_decode_png(TRAY_ICON_PNG);
  if (!icon)
    return std::unexpected(icon.error());

  auto always_top_item = app.menu_check_item_create(
      "항상위", platform::Enabled::yes,
      settings.always_on_top ? platform::Checked::yes : platform::Checked::no);
  if (!always_top_item)
    return std::unexpected(always_top_item.error());
  auto logout_item = app.menu_item_create("로그아웃", platform::Enabled::yes);
  if (!logout_item)
    return std::unexpected(logout_item.error());
  auto quit_item = app.menu_item_create("종료", platform::Enabled::yes);
  if (!quit_item)
    return std::unexpected(quit_item.error());
  TrayMenuIds ids{always_top_item->id, logout_item->id, quit_item->id};

  auto menu = app.menu_create({*always_top_item, *logout_item, *quit_item});
  if (!menu)
    return std::unexpected(menu.error());

  auto tray = app.tray_icon_create({
      .icon = std::move(*icon),
      .menu = std::move(*menu),
      .tooltip = std::string(config::PRODUCT_NAME),
      .on_menu_event =
          [ids](platform::App& app, const platform::MenuEvent& event) {
            handle_tray_menu_event(app, ids, event);
          },
      .on_icon_event = handle_tray_icon_event,
  });
  if (!tray)
    return std::unexpected(tray.error());
  // The window holds the application only weakly: the application holds the window.
  (*window)->add_event_handler([weak_app = std::weak_ptr<platform::App>(app.shared()),
                                ids = std::move(ids)](const platform::WindowEvent& event) {
    if (auto app = weak_app.lock())
      follow_always_on_top(*app, ids, event);
  });

  start_background_tasks(app);
  return {};
}

}  // namespace shell
