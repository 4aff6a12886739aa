/*
 * Ties a GDBus name watch to the life of one object: each new owner goes to the stored callback,
 * with the object itself as user data. Losing the name is not reported.
 */
#include "bus_name_watch.h"

namespace platform::gtk {

BusNameWatch::BusNameWatch(GDBusConnection* bus, const std::string& name,
                           std::function<void(const char* owner)> on_appeared)
    : on_appeared_(std::move(on_appeared)),
      watch_id_(g_bus_watch_name_on_connection(bus, name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
                                               appeared, nullptr, this, nullptr)) {}

BusNameWatch::~BusNameWatch() {
  // Ends the watch before the callback it uses is destroyed.
  g_bus_unwatch_name(watch_id_);
}

void BusNameWatch::appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer self) {
  static_cast<BusNameWatch*>(self)->on_appeared_(owner);
}

}  // namespace platform::gtk
