/*
 * Registers a D-Bus interface and gives the registration to a movable owner, which holds a
 * reference to the connection along with the id. An id of 0 stands for nothing registered, so a
 * moved-from object unregisters nothing.
 */
#include "exported_object.h"

#include <utility>

#include "glib_error.h"

namespace platform::gtk {

Result<ExportedObject> ExportedObject::create(GDBusConnection* bus, const char* path,
                                              GDBusInterfaceInfo* interface,
                                              const GDBusInterfaceVTable* vtable,
                                              gpointer user_data) {
  GError* raw_error = nullptr;
  const guint id = g_dbus_connection_register_object(bus, path, interface, vtable, user_data,
                                                     nullptr, &raw_error);
  // Owned from here on, so the error is freed on either way out.
  GErrorPtr error(raw_error);
  if (id == 0) {
    return std::unexpected(
        error_from(std::string("Cannot export ") + path + " on the session bus", error.get()));
  }
  return ExportedObject(GObjectPtr<GDBusConnection>::share(bus), id);
}

ExportedObject::ExportedObject(GObjectPtr<GDBusConnection> bus, guint registration_id)
    : bus_(std::move(bus)), registration_id_(registration_id) {}

ExportedObject::ExportedObject(ExportedObject&& other) noexcept
    : bus_(std::move(other.bus_)), registration_id_(std::exchange(other.registration_id_, 0)) {}

ExportedObject& ExportedObject::operator=(ExportedObject&& other) noexcept {
  if (this != &other) {
    // The old registration must go while `bus_` still holds the connection it was made on.
    unexport();
    bus_ = std::move(other.bus_);
    registration_id_ = std::exchange(other.registration_id_, 0);
  }
  return *this;
}

ExportedObject::~ExportedObject() {
  unexport();
}

void ExportedObject::unexport() {
  if (registration_id_ != 0) {
    // The id is zeroed as it is used, so a repeated call does nothing.
    g_dbus_connection_unregister_object(bus_.get(), std::exchange(registration_id_, 0));
  }
}

}  // namespace platform::gtk
