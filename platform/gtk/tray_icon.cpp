#include "tray_icon.h"

#include <gio/gio.h>

#include "dbusmenu_menu.h"
#include "glib_error.h"
#include "icon_pixmaps.h"
#include "status_notifier_item.h"

namespace platform::gtk {
namespace {

// dbusmenu takes 0 as "now" for the focus rules of the menu it is asked to open.
constexpr std::uint32_t current_time = 0;

// A left click, and a right click that the host passed on (it sends ContextMenu only where it
// does not open the exported menu itself).
bool opens_the_menu(const TrayEvent& event) {
  return event.kind == TrayEventKind::click &&
         (event.button == MouseButton::left || event.button == MouseButton::right) &&
         event.state == ButtonState::up;
}

}  // namespace

Result<std::unique_ptr<TrayIcon>> TrayIcon::create(Options options) {
  Result<VariantPtr> pixmaps = icon_pixmaps(options.icon);
  if (!pixmaps) {
    return std::unexpected(std::move(pixmaps.error()));
  }
  GError* raw_error = nullptr;
  // The shared session connection, because libdbusmenu exports the menu there and the host
  // looks for the menu under the item's own bus name.
  auto bus =
      GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!bus) {
    return std::unexpected(error_from("No session bus for the tray icon", error.get()));
  }
  Result<std::unique_ptr<DbusmenuMenu>> menu =
      DbusmenuMenu::create(std::move(options.menu), std::move(options.on_menu_event));
  if (!menu) {
    return std::unexpected(std::move(menu.error()));
  }
  DbusmenuMenu* exported_menu = menu->get();
  // The tray layer opens the menu on a left click as well, and on a right click; on a
  // StatusNotifierItem host that is a request to the host, which sent us the click instead of
  // opening the menu.
  auto on_icon_event = [exported_menu,
                        on_icon_event = std::move(options.on_icon_event)](const TrayEvent& event) {
    if (opens_the_menu(event)) {
      exported_menu->request_open(current_time);
    }
    if (on_icon_event) {
      on_icon_event(event);
    }
  };
  Result<std::unique_ptr<StatusNotifierItem>> item = StatusNotifierItem::create(
      bus.get(),
      StatusNotifierItem::Properties{.id = std::move(options.id),
                                     .title = std::move(options.tooltip),
                                     .icon_pixmaps = std::move(*pixmaps),
                                     .menu_path = DbusmenuMenu::object_path},
      std::move(on_icon_event));
  if (!item) {
    return std::unexpected(std::move(item.error()));
  }
  return std::unique_ptr<TrayIcon>(new TrayIcon(std::move(*menu), std::move(*item)));
}

TrayIcon::TrayIcon(std::unique_ptr<DbusmenuMenu> menu, std::unique_ptr<StatusNotifierItem> item)
    : menu_(std::move(menu)), item_(std::move(item)) {}

TrayIcon::~TrayIcon() = default;

const std::string& TrayIcon::bus_name() const {
  return item_->bus_name();
}

bool TrayIcon::set_checked(std::string_view id, Checked checked) {
  return menu_->set_checked(id, checked);
}

}  // namespace platform::gtk
