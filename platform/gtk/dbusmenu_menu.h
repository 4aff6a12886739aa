#pragma once

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "gobject_ptr.h"
#include "platform/error.h"
#include "platform/menu.h"
#include "signal_connection.h"

namespace platform::gtk {

// A menu exported over com.canonical.dbusmenu on the session bus for a tray host to show.
// A chosen item reaches `on_menu_event` with its id; a check item flips its own mark first.
// libdbusmenu exports on the process's shared session-bus connection once the main loop has
// run. Event-loop thread only; the handler runs on the creating thread's default main
// context.
class DbusmenuMenu {
 public:
  static constexpr const char* object_path = "/MenuBar";

  [[nodiscard]] static Result<std::unique_ptr<DbusmenuMenu>> create(
      Menu menu, std::function<void(const MenuEvent&)> on_menu_event);
  ~DbusmenuMenu() = default;
  DbusmenuMenu(const DbusmenuMenu&) = delete;
  DbusmenuMenu& operator=(const DbusmenuMenu&) = delete;

  // Asks the host to open the menu (dbusmenu's ItemActivationRequested for the root);
  // hosts that do not act on it open it on their own terms.
  void request_open(std::uint32_t timestamp);
  // The menu with the marks as they are now.
  const Menu& menu() const { return menu_; }
  // Sets a check item's mark; false when the menu has no check item with that id.
  bool set_checked(std::string_view id, Checked checked);

 private:
  struct ItemSlot {
    DbusmenuMenu* menu;
    std::size_t index;
    GObjectPtr<DbusmenuMenuitem> exported;
  };

  DbusmenuMenu(Menu menu, std::function<void(const MenuEvent&)> on_menu_event);
  static void item_activated(DbusmenuMenuitem* item, guint timestamp, gpointer slot);
  void choose(std::size_t index);

  Menu menu_;
  std::function<void(const MenuEvent&)> on_menu_event_;
  GObjectPtr<DbusmenuMenuitem> root_;
  GObjectPtr<DbusmenuServer> server_;
  std::vector<std::unique_ptr<ItemSlot>> slots_;
  // Declared last so that the handlers are gone before what they use.
  std::vector<SignalConnection> activations_;
};

}  // namespace platform::gtk
