/*
 * Makes fresh connections to the private session bus for code that plays another desktop program,
 * lets such a connection claim a name, and keeps one shared backend bus for the whole test
 * program. Failures are reported as test failures, with the D-Bus error text where there is one.
 */
#include "bus_connection.h"

#include <gtest/gtest.h>

#include "glib_error.h"
#include "private_session.h"
#include "variant_ptr.h"

namespace velmor_test {

using platform::gtk::GErrorPtr;
using platform::gtk::GObjectPtr;
using platform::gtk::VariantPtr;

GObjectPtr<GDBusConnection> connect_to_session_bus() {
  GError* raw_error = nullptr;
  auto bus = GObjectPtr<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(
      PrivateSession::current().bus_address().c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  EXPECT_TRUE(bus) << (error ? error->message : "no connection");
  // After a failed connect the result is empty, and callers get it that way.
  if (bus) {
    // Tests stop the bus and go on, so losing it must not end the process.
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
  }
  return bus;
}

void own_name(GDBusConnection* bus, const std::string& name) {
  GError* raw_error = nullptr;
  auto reply = VariantPtr::adopt(g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr, &raw_error));
  GErrorPtr error(raw_error);
  ASSERT_TRUE(reply) << "cannot own " << name << ": " << (error ? error->message : "");
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  // The call itself can succeed without giving the name, so the answer is checked as well as the
  // reply.
  ASSERT_EQ(answer, 1u) << "cannot own " << name;
}

std::shared_ptr<platform::gtk::SessionBus> backend_session_bus() {
  static const std::shared_ptr<platform::gtk::SessionBus> bus =
      platform::gtk::SessionBus::connect();
  return bus;
}

}  // namespace velmor_test
