#include "tray_icon.h"

#include <gio/gio.h>

#include "dbusmenu_menu.h"
#include "icon_pixmaps.h"
#include "platform/menu_choice.h"
#include "platform/process.h"
#include "session_bus.h"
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

// The icon as one bus has it. The item, which names the menu, is declared after it, so that
// it goes first.
struct TrayIcon::Exported {
  std::unique_ptr<DbusmenuMenu> menu;
  std::unique_ptr<StatusNotifierItem> item;
};

Result<std::unique_ptr<TrayIcon>> TrayIcon::create(Options options,
                                                   std::shared_ptr<SessionBus> bus) {
  Result<VariantPtr> pixmaps = icon_pixmaps(options.icon);
  if (!pixmaps) {
    return std::unexpected(std::move(pixmaps.error()));
  }
  // The shared session connection, because libdbusmenu exports the menu there and the host
  // looks for the menu under the item's own bus name.
  if (!bus->connection()) {
    return fail("No session bus for the tray icon: " + bus->last_error());
  }
  std::unique_ptr<TrayIcon> icon(new TrayIcon(std::move(options), std::move(*pixmaps), bus));
  if (auto exported = icon->export_on(bus->connection()); !exported) {
    return std::unexpected(std::move(exported.error()));
  }
  TrayIcon* self = icon.get();
  icon->bus_listener_ = bus->listen([self](GDBusConnection* connection) {
    if (!connection) {
      self->withdraw();
      return;
    }
    // On a bus where the icon cannot be exported it stays unseen, as it would without a
    // watcher; the next bus is tried again.
    if (auto exported = self->export_on(connection); !exported) {
      write_error_output("The tray icon could not be shown again: " + exported.error().message);
    }
  });
  return icon;
}

TrayIcon::TrayIcon(Options options, VariantPtr pixmaps, std::shared_ptr<SessionBus> bus)
    : options_(std::move(options)),
      pixmaps_(std::move(pixmaps)),
      bus_(std::move(bus)),
      bus_name_(StatusNotifierItem::bus_name_of_this_process()) {}

TrayIcon::~TrayIcon() {
  if (bus_listener_ != 0)
    bus_->stop_listening(bus_listener_);
}

Result<void> TrayIcon::export_on(GDBusConnection* connection) {
  withdraw();
  Result<std::unique_ptr<DbusmenuMenu>> menu =
      DbusmenuMenu::create(options_.menu, [this](const MenuEvent& event) {
        if (options_.on_menu_event)
          options_.on_menu_event(event);
      });
  if (!menu) {
    return std::unexpected(std::move(menu.error()));
  }
  Result<std::unique_ptr<StatusNotifierItem>> item = StatusNotifierItem::create(
      connection,
      StatusNotifierItem::Properties{.id = options_.id,
                                     .title = options_.tooltip,
                                     .icon_pixmaps = VariantPtr::share(pixmaps_.get()),
                                     .menu_path = DbusmenuMenu::object_path},
      [this](const TrayEvent& event) { on_icon_event(event); });
  if (!item) {
    return std::unexpected(std::move(item.error()));
  }
  exported_ = std::make_unique<Exported>(Exported{std::move(*menu), std::move(*item)});
  return {};
}

void TrayIcon::withdraw() {
  if (!exported_)
    return;
  // The menu as the user left it, marks included, is the one to export on the next bus.
  options_.menu = exported_->menu->menu();
  exported_.reset();
}

void TrayIcon::on_icon_event(const TrayEvent& event) {
  // The tray layer opens the menu on a left click as well, and on a right click; on a
  // StatusNotifierItem host that is a request to the host, which sent us the click instead of
  // opening the menu.
  if (opens_the_menu(event) && exported_) {
    exported_->menu->request_open(current_time);
  }
  if (options_.on_icon_event) {
    options_.on_icon_event(event);
  }
}

const std::string& TrayIcon::bus_name() const {
  return bus_name_;
}

bool TrayIcon::set_checked(std::string_view id, Checked checked) {
  if (exported_)
    return exported_->menu->set_checked(id, checked);
  return set_menu_item_checked(options_.menu, id, checked);
}

}  // namespace platform::gtk
