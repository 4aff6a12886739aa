#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gobject_ptr.h"
#include "variant_ptr.h"

namespace velmor_test {

struct MenuEntry {
  std::int32_t id = 0;
  std::string label;
  bool enabled = true;
  std::string toggle_type;
  std::int32_t toggle_state = -1;
};

// What a desktop's tray does with a StatusNotifierItem, on the test thread's main context:
// it owns org.kde.StatusNotifierWatcher and records the items that register, and it reads
// and clicks items and their dbusmenu menus. Every call waits for its answer within the
// event bound, running the main loop meanwhile, since the item answers from that loop.
class FakeTrayHost {
 public:
  FakeTrayHost();
  ~FakeTrayHost();
  FakeTrayHost(const FakeTrayHost&) = delete;
  FakeTrayHost& operator=(const FakeTrayHost&) = delete;

  const std::vector<std::string>& registered_items() const { return registered_; }
  // The number of ItemActivationRequested signals that menus have sent.
  int menu_open_requests() const { return menu_open_requests_; }

  // The reply, or none after a D-Bus error (`error` then holds its text).
  platform::gtk::VariantPtr call(const std::string& service, const std::string& path,
                                 const std::string& interface, const std::string& method,
                                 GVariant* parameters, std::string* error = nullptr);
  platform::gtk::VariantPtr item_property(const std::string& service, const std::string& property);
  // The top level of the menu at `path`, waiting until the menu is exported.
  std::vector<MenuEntry> menu(const std::string& service, const std::string& path);
  void click_menu_entry(const std::string& service, const std::string& path, std::int32_t id);

 private:
  static void method_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                          const gchar* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer self);
  static void activation_requested(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar*, GVariant*, gpointer self);

  platform::gtk::GObjectPtr<GDBusConnection> bus_;
  GDBusNodeInfo* node_ = nullptr;
  guint registration_ = 0;
  guint activation_subscription_ = 0;
  std::vector<std::string> registered_;
  int menu_open_requests_ = 0;
};

}  // namespace velmor_test
