#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bus_name_watch.h"
#include "exported_object.h"
#include "gobject_ptr.h"
#include "owned_bus_name.h"
#include "platform/error.h"
#include "platform/tray.h"
#include "variant_ptr.h"

namespace platform::gtk {

// The org.kde.StatusNotifierItem object of a tray icon: exported at /StatusNotifierItem under
// a name of its own, and registered with every StatusNotifierWatcher that appears. Clicks
// that the host reports come out as tray events. Event-loop thread only; one per connection,
// since the object path is fixed.
class StatusNotifierItem {
 public:
  struct Properties {
    std::string id;
    std::string title;
    VariantPtr icon_pixmaps;  // a(iiay)
    std::string menu_path;
  };

  [[nodiscard]] static Result<std::unique_ptr<StatusNotifierItem>> create(
      GDBusConnection* bus, Properties properties,
      std::function<void(const TrayEvent&)> on_icon_event);
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;
  ~StatusNotifierItem() = default;

  const std::string& bus_name() const { return name_->name(); }
  // The name that this process's item takes on any bus: a single tray per process is all
  // that the fixed object path allows.
  static std::string bus_name_of_this_process();

 private:
  StatusNotifierItem(GDBusConnection* bus, Properties properties,
                     std::function<void(const TrayEvent&)> on_icon_event);

  static void method_call(GDBusConnection* bus, const gchar* sender, const gchar* path,
                          const gchar* interface, const gchar* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* get_property(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                const gchar* interface, const gchar* property, GError** error,
                                gpointer self);
  GVariant* property_value(std::string_view property) const;
  void register_with_watcher(const char* watcher) const;

  GObjectPtr<GDBusConnection> bus_;
  Properties properties_;
  std::function<void(const TrayEvent&)> on_icon_event_;
  // Declared last so that they go first: no call reaches the members above once they are
  // gone.
  std::optional<ExportedObject> exported_;
  std::optional<OwnedBusName> name_;
  std::unique_ptr<BusNameWatch> watcher_watch_;
};

}  // namespace platform::gtk
