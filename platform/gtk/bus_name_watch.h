#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

namespace platform::gtk {

// Calls `on_appeared` each time some connection takes the name on the bus, the first time
// at once (from the main loop) if the name is already owned. The callback runs on the
// thread-default main context of the creating thread; none runs after this goes.
class BusNameWatch {
 public:
  BusNameWatch(GDBusConnection* bus, const std::string& name,
               std::function<void(const char* owner)> on_appeared);
  ~BusNameWatch();
  BusNameWatch(const BusNameWatch&) = delete;
  BusNameWatch& operator=(const BusNameWatch&) = delete;

 private:
  static void appeared(GDBusConnection* bus, const gchar* name, const gchar* owner, gpointer self);

  std::function<void(const char* owner)> on_appeared_;
  guint watch_id_;
};

}  // namespace platform::gtk
