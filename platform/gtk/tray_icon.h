#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/image.h"
#include "platform/menu.h"
#include "platform/tray.h"
#include "variant_ptr.h"

namespace platform::gtk {

class StatusNotifierItem;
class DbusmenuMenu;
class SessionBus;

// A tray icon as a StatusNotifierItem on the session bus, its menu exported over dbusmenu.
// The item registers with the StatusNotifierWatcher now if there is one, and again every
// time a watcher appears, so it can be created on a desktop without one. When the session
// bus goes away, the icon lets go of it and keeps its menu (marks included); on the next bus
// it is exported and registers again.
//
// A left click (Activate) reaches `on_icon_event` as a left click released and also asks
// the host to open the menu; a middle click (SecondaryActivate) arrives as a middle click
// released; a right click (ContextMenu) arrives as a right click released while the host
// opens the menu itself. A chosen check item flips its own mark before `on_menu_event`
// hears of it.
//
// Event-loop thread only: create it there, and its handlers run there (on the thread-default
// main context of the thread that created it).
class TrayIcon {
 public:
  struct Options {
    // The item's Id, which hosts use to tell applications apart (the application's
    // identifier).
    std::string id;
    RgbaImage icon;
    Menu menu;
    std::string tooltip;
    std::function<void(const MenuEvent&)> on_menu_event;
    std::function<void(const TrayEvent&)> on_icon_event;
  };

  // Fails when there is no session bus now.
  [[nodiscard]] static Result<std::unique_ptr<TrayIcon>> create(Options options,
                                                                std::shared_ptr<SessionBus> bus);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // The well-known name the item is exported under, "org.kde.StatusNotifierItem-<pid>-<n>".
  const std::string& bus_name() const;
  // Sets a check item's mark, also while there is no bus to show it on; false when the menu
  // has no check item with that id.
  bool set_checked(std::string_view id, Checked checked);

 private:
  struct Exported;

  TrayIcon(Options options, VariantPtr pixmaps, std::shared_ptr<SessionBus> bus);
  [[nodiscard]] Result<void> export_on(GDBusConnection* connection);
  void withdraw();
  void on_icon_event(const TrayEvent& event);

  Options options_;  // its menu is the one to export next; while exported, the menu's own
  VariantPtr pixmaps_;
  std::shared_ptr<SessionBus> bus_;
  std::uint64_t bus_listener_ = 0;
  std::string bus_name_;
  std::unique_ptr<Exported> exported_;
};

}  // namespace platform::gtk
