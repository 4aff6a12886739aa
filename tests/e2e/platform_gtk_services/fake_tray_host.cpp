/*
 * Plays the desktop's side of the tray protocol on one bus connection, and everything runs on the
 * test thread. Incoming registrations and menu signals reach the static callbacks, which update
 * the host's fields while the main context is being iterated. Outgoing requests go through call(),
 * which iterates that context until the answer arrives; item_property(), menu() and
 * click_menu_entry() build on it and unpack or check the reply. The fields need no lock, but they
 * change only while something runs the loop.
 */
#include "fake_tray_host.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "bounded_wait.h"
#include "bus_connection.h"
#include "glib_error.h"

namespace velmor_test {

using platform::gtk::GErrorPtr;
using platform::gtk::VariantPtr;

namespace {

constexpr const char* watcher_introspection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  </interface>
</node>
)xml";

}  // namespace

FakeTrayHost::FakeTrayHost() : bus_(connect_to_session_bus()) {
  node_ = g_dbus_node_info_new_for_xml(watcher_introspection, nullptr);
  static constexpr GDBusInterfaceVTable vtable{
      .method_call = method_call, .get_property = nullptr, .set_property = nullptr, .padding = {}};
  registration_ = g_dbus_connection_register_object(
      bus_.get(), "/StatusNotifierWatcher", node_->interfaces[0], &vtable, this, nullptr, nullptr);
  // Null for sender and object path matches the signal from any program and any menu, so the
  // counter is a total over all menus.
  activation_subscription_ = g_dbus_connection_signal_subscribe(
      bus_.get(), nullptr, "com.canonical.dbusmenu", "ItemActivationRequested", nullptr, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, activation_requested, this, nullptr);
  // Claiming the name comes last, so an item that sees the watcher appear can register with it at
  // once.
  own_name(bus_.get(), "org.kde.StatusNotifierWatcher");
}

FakeTrayHost::~FakeTrayHost() {
  // Both callbacks hold a raw pointer to this object, so they are detached before the connection
  // closes and the fields go away.
  g_dbus_connection_signal_unsubscribe(bus_.get(), activation_subscription_);
  g_dbus_connection_unregister_object(bus_.get(), registration_);
  g_dbus_connection_close_sync(bus_.get(), nullptr, nullptr);
  g_dbus_node_info_unref(node_);
}

void FakeTrayHost::method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* method, GVariant* parameters,
                               GDBusMethodInvocation* invocation, gpointer self) {
  if (std::string_view(method) == "RegisterStatusNotifierItem") {
    const gchar* service = nullptr;
    g_variant_get(parameters, "(&s)", &service);
    // The "&s" pointer belongs to parameters; emplace_back makes the lasting copy. Repeated
    // registrations are kept as separate entries.
    static_cast<FakeTrayHost*>(self)->registered_.emplace_back(service);
  }
  // Both watcher methods have no output, so a null value answers either one. A host registration
  // is acknowledged but not recorded.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

void FakeTrayHost::activation_requested(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                        const gchar*, GVariant*, gpointer self) {
  ++static_cast<FakeTrayHost*>(self)->menu_open_requests_;
}

VariantPtr FakeTrayHost::call(const std::string& service, const std::string& path,
                              const std::string& interface, const std::string& method,
                              GVariant* parameters, std::string* error) {
  // The callback writes into this stack object through a raw pointer, so call() must not return
  // before done is set.
  struct Outcome {
    bool done = false;
    VariantPtr reply;
    GErrorPtr error;
  } outcome;
  // A blocking call would deadlock with an item served by this same thread; the asynchronous form
  // lets the loop below dispatch the item's work as well. The null reply type accepts any
  // signature, so callers must know the shape they unpack.
  g_dbus_connection_call(
      bus_.get(), service.c_str(), path.c_str(), interface.c_str(), method.c_str(), parameters,
      nullptr, G_DBUS_CALL_FLAGS_NONE, static_cast<int>(event_bound.count()), nullptr,
      [](GObject* bus, GAsyncResult* result, gpointer data) {
        auto* outcome = static_cast<Outcome*>(data);
        GError* raw_error = nullptr;
        outcome->reply = VariantPtr::adopt(
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw_error));
        outcome->error.reset(raw_error);
        outcome->done = true;
      },
      &outcome);
  // The call's own timeout is the event bound, so the reply or its error always comes.
  while (!outcome.done) {
    g_main_context_iteration(nullptr, TRUE);
  }
  // The text is written on failure only; after a success, error keeps whatever it held before.
  if (!outcome.reply && error != nullptr) {
    *error = outcome.error ? outcome.error->message : "no reply";
  }
  // The reply is a member of a local and not a local itself, so it would not be moved without
  // std::move.
  return std::move(outcome.reply);
}

VariantPtr FakeTrayHost::item_property(const std::string& service, const std::string& property) {
  std::string error;
  VariantPtr reply =
      call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
           g_variant_new("(ss)", "org.kde.StatusNotifierItem", property.c_str()), &error);
  EXPECT_TRUE(reply) << "reading " << property << ": " << error;
  if (!reply) {
    return {};
  }
  GVariant* value = nullptr;
  // Get wraps its result in a variant. Unpacking "v" yields a new reference to the inner value,
  // which the returned pointer takes over.
  g_variant_get(reply.get(), "(v)", &value);
  return VariantPtr::adopt(value);
}

std::vector<MenuEntry> FakeTrayHost::menu(const std::string& service, const std::string& path) {
  VariantPtr layout;
  std::string error;
  // libdbusmenu exports the menu once the main loop has run after the tray was made, and
  // tells nobody: ask again, a bounded number of times, letting the loop run in between.
  bool exported = false;
  // When the calls fail at once, 500 tries with 10 ms between them give the menu about 5 seconds
  // to appear.
  for (int attempt = 0; attempt < 500 && !exported; ++attempt) {
    // Parent 0 is the root, depth -1 asks for all levels, and the empty name list asks for all
    // properties.
    layout = call(service, path, "com.canonical.dbusmenu", "GetLayout",
                  g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), &error);
    exported = static_cast<bool>(layout);
    if (!exported) {
      run_loop_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_TRUE(exported) << "the menu at " << path << " was never exported: " << error;
  std::vector<MenuEntry> entries;
  if (!exported) {
    return entries;
  }
  guint32 revision = 0;
  GVariant* root = nullptr;
  g_variant_get(layout.get(), "(u@(ia{sv}av))", &revision, &root);
  // The "@" format hands out a new reference, so root needs an owner, which also keeps it valid
  // for the reads below.
  VariantPtr owned_root = VariantPtr::adopt(root);
  // A layout node is (id, properties, children), so index 2 is the array of children.
  VariantPtr children = VariantPtr::adopt(g_variant_get_child_value(root, 2));
  for (gsize index = 0; index < g_variant_n_children(children.get()); ++index) {
    VariantPtr boxed = VariantPtr::adopt(g_variant_get_child_value(children.get(), index));
    // Each child sits inside a variant of its own, so it takes a second unwrapping to reach its
    // (ia{sv}av) tuple.
    VariantPtr child = VariantPtr::adopt(g_variant_get_variant(boxed.get()));
    MenuEntry entry;
    GVariant* properties = nullptr;
    g_variant_get(child.get(), "(i@a{sv}@av)", &entry.id, &properties, nullptr);
    VariantPtr owned_properties = VariantPtr::adopt(properties);
    const gchar* text = nullptr;
    // A failed lookup leaves its target alone, so an absent property keeps the MenuEntry default:
    // no "toggle-state" gives -1, and no "enabled" gives true.
    if (g_variant_lookup(properties, "label", "&s", &text)) {
      entry.label = text;
    }
    gboolean enabled = TRUE;
    if (g_variant_lookup(properties, "enabled", "b", &enabled)) {
      entry.enabled = enabled != FALSE;
    }
    if (g_variant_lookup(properties, "toggle-type", "&s", &text)) {
      entry.toggle_type = text;
    }
    g_variant_lookup(properties, "toggle-state", "i", &entry.toggle_state);
    entries.push_back(std::move(entry));
  }
  return entries;
}

void FakeTrayHost::click_menu_entry(const std::string& service, const std::string& path,
                                    std::int32_t id) {
  std::string error;
  // Event returns no values, but its empty tuple is still a reply, so a null pointer here means a
  // D-Bus error.
  VariantPtr reply =
      call(service, path, "com.canonical.dbusmenu", "Event",
           g_variant_new("(isvu)", id, "clicked", g_variant_new_string(""), 0u), &error);
  EXPECT_TRUE(reply) << "clicking menu entry " << id << ": " << error;
}

}  // namespace velmor_test
