#include "shell/tray_menu_events.h"

#include "platform/clock.h"
#include "shell/start_address.h"
#include "shell/window_constants.h"

namespace shell {
namespace {

// The mark and `alwaysTop` show the window's state, whatever the menu layer made of the mark.
void show_always_on_top(platform::App& app, const TrayMenuIds& ids, bool on) {
  (void)app.menu_item_set_checked(ids.always_top_item_id,
                                  on ? platform::Checked::yes : platform::Checked::no);
  const auto store = app.settings().open(SETTINGS_FILE);
  if (!store)
    return;
  (*store)->set("alwaysTop", on);
  (void)(*store)->save();
}

// The new state comes from the window rather than the item's check mark, which the window
// manager may have left behind. When the window cannot tell, it goes on top.
void toggle_always_on_top(platform::App& app, const TrayMenuIds& ids) {
  const std::shared_ptr<platform::Window> window = app.window_get(MAIN_WINDOW_LABEL);
  if (!window)
    return;
  const auto on_top_now = window->is_always_on_top();
  const bool on = on_top_now ? !*on_top_now : true;
  (void)window->set_always_on_top(on);
  show_always_on_top(app, ids, on);
}

// Logging out is the web application's business; the client only brings its start page back,
// in whatever visibility the window has.
void reload_start_page(platform::App& app) {
  const std::shared_ptr<platform::Window> window = app.window_get(MAIN_WINDOW_LABEL);
  if (!window)
    return;
  const std::uint64_t nc = platform::unix_time_ms(app.runtime().clock().wall_now());
  (void)window->eval(logout_script(nc));
}

}  // namespace

std::string logout_script(std::uint64_t nc) {
  return "window.location.href='" + start_address(nc) + "'";
}

void handle_tray_menu_event(platform::App& app, const TrayMenuIds& ids,
                            const platform::MenuEvent& event) {
  if (event.id == ids.always_top_item_id) {
    toggle_always_on_top(app, ids);
    return;
  }
  if (event.id == ids.logout_item_id) {
    reload_start_page(app);
    return;
  }
  if (event.id == ids.quit_item_id)
    app.exit(0);
}

void follow_always_on_top(platform::App& app, const TrayMenuIds& ids,
                          const platform::WindowEvent& event) {
  if (event.kind == platform::WindowEventKind::always_on_top_changed)
    show_always_on_top(app, ids, event.always_on_top);
}

}  // namespace shell
