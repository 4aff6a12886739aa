#include "owned_bus_name.h"

#include <utility>

#include "glib_error.h"
#include "variant_ptr.h"

namespace platform::gtk {
namespace {

constexpr int bus_daemon_timeout_ms = 5000;
// RequestName's flag and answer, as the D-Bus protocol numbers them.
constexpr guint32 do_not_queue = 4;
constexpr guint32 primary_owner = 1;

}  // namespace

Result<OwnedBusName> OwnedBusName::request(GDBusConnection* bus, std::string name) {
  GError* raw_error = nullptr;
  auto reply = VariantPtr::adopt(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), do_not_queue), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, bus_daemon_timeout_ms, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!reply) {
    return std::unexpected(error_from("Cannot own the bus name " + name, error.get()));
  }
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  if (answer != primary_owner) {
    return fail("Cannot own the bus name " + name + ": another program holds it");
  }
  return OwnedBusName(GObjectPtr<GDBusConnection>::share(bus), std::move(name));
}

OwnedBusName::OwnedBusName(GObjectPtr<GDBusConnection> bus, std::string name)
    : bus_(std::move(bus)), name_(std::move(name)) {}

OwnedBusName& OwnedBusName::operator=(OwnedBusName&& other) noexcept {
  if (this != &other) {
    release();
    bus_ = std::move(other.bus_);
    name_ = std::move(other.name_);
  }
  return *this;
}

OwnedBusName::~OwnedBusName() {
  release();
}

void OwnedBusName::release() {
  if (!bus_) {
    return;
  }
  // Nobody waits for the answer: messages on one connection keep their order, so a later
  // request for the same name still comes after this.
  g_dbus_connection_call(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "ReleaseName", g_variant_new("(s)", name_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  bus_.reset();
}

}  // namespace platform::gtk
