/*
 * Serves the desktop notification interface from a thread with its own main context and
 * connection, and records what clients send. D-Bus calls are handled on that thread, while tests
 * read the records through a mutex and wait on a condition variable for them to grow. Depending on
 * the reply mode, a Notify is answered immediately, kept open until the daemon is destroyed, or
 * held until a release is scheduled onto the same thread.
 */
#include "fake_notification_daemon.h"

#include <gtest/gtest.h>

#include <string_view>

#include "bus_connection.h"

namespace velmor_test {
namespace {

// GDBus checks incoming calls against this description before the handler sees them, so the
// argument types here have to agree with the format strings used to unpack and answer them.
constexpr const char* daemon_introspection = R"xml(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>
)xml";

}  // namespace

// The thread member is declared last and so starts last, when the context, loop, mutex and records
// that serve uses already exist.
FakeNotificationDaemon::FakeNotificationDaemon(DaemonReplies replies, DaemonMarkup markup)
    : replies_(replies),
      markup_(markup),
      context_(g_main_context_new()),
      loop_(g_main_loop_new(context_, FALSE)),
      thread_([this] { serve(); }) {
  std::unique_lock lock(mutex_);
  // Returns only once the name is owned, so a test's first call finds the daemon. The predicate
  // also covers a thread that became ready before this wait began.
  const bool started = changed_.wait_for(lock, std::chrono::seconds(5), [this] { return ready_; });
  EXPECT_TRUE(started) << "the fake notification daemon did not start";
}

FakeNotificationDaemon::~FakeNotificationDaemon() {
  g_main_loop_quit(loop_);
  // The thread must be gone before the loop and context it runs on are released.
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void FakeNotificationDaemon::serve() {
  // GDBus delivers an object's calls to the context that is the thread default when the object is
  // registered, so this has to come before the connection and the registration.
  g_main_context_push_thread_default(context_);
  {
    auto bus = connect_to_session_bus();
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(daemon_introspection, nullptr);
    static constexpr GDBusInterfaceVTable vtable{.method_call = method_call,
                                                 .get_property = nullptr,
                                                 .set_property = nullptr,
                                                 .padding = {}};
    const guint registration =
        g_dbus_connection_register_object(bus.get(), "/org/freedesktop/Notifications",
                                          node->interfaces[0], &vtable, this, nullptr, nullptr);
    // The name is claimed after the object is registered, so whoever sees the name can already
    // call the object.
    own_name(bus.get(), "org.freedesktop.Notifications");
    {
      std::lock_guard lock(mutex_);
      ready_ = true;
    }
    changed_.notify_all();
    g_main_loop_run(loop_);

    g_dbus_connection_unregister_object(bus.get(), registration);
    // Closing the connection makes the bus fail every call still waiting for us.
    g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    // Answering an invocation uses up its reference. These were never answered, so their
    // references are dropped here, after the connection is closed.
    for (GDBusMethodInvocation* invocation : unanswered_) {
      g_object_unref(invocation);
    }
    // Empty if a release has run, since that takes the held calls out of the list. Only this
    // thread touches the list, and its loop has ended, so no lock is needed.
    for (auto [invocation, id] : held_) {
      g_object_unref(invocation);
    }
    g_dbus_node_info_unref(node);
  }
  // Popped after the inner scope has let go of the connection, so the context is still the thread
  // default while that happens.
  g_main_context_pop_thread_default(context_);
}

void FakeNotificationDaemon::method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                         const gchar* method, GVariant* parameters,
                                         GDBusMethodInvocation* invocation, gpointer self) {
  auto* daemon = static_cast<FakeNotificationDaemon*>(self);
  const std::string_view name(method);
  if (name == "GetCapabilities") {
    const gchar* plain[] = {"body", nullptr};
    const gchar* markup[] = {"body", "body-markup", nullptr};
    const gchar** capabilities = daemon->markup_ == DaemonMarkup::body ? markup : plain;
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
    return;
  }
  if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(ssss)", "fake", "velmor tests", "1", "1.2"));
    return;
  }
  if (name == "CloseNotification") {
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    {
      std::lock_guard lock(daemon->mutex_);
      // Recorded before the answer goes out, so a client that has its reply can rely on the id
      // being in the list.
      daemon->closed_.push_back(id);
    }
    daemon->changed_.notify_all();
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  if (name != "Notify") {
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  const gchar* app_name = nullptr;
  const gchar* summary = nullptr;
  const gchar* body = nullptr;
  // The "&s" strings point into the parameters and are copied when the record is stored. A null in
  // place of a destination skips that value.
  g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app_name, nullptr, nullptr, &summary, &body,
                nullptr, nullptr, nullptr);
  std::size_t count = 0;
  DaemonReplies replies;
  {
    std::lock_guard lock(daemon->mutex_);
    daemon->received_.push_back({app_name, summary, body});
    // The number of calls so far doubles as the notification id: the first Notify gets 1, the
    // third gets 3, whether or not earlier ones were closed.
    count = daemon->received_.size();
    // Copied because the choice to answer is made after the lock is dropped.
    replies = daemon->replies_;
    if (replies == DaemonReplies::never) {
      daemon->unanswered_.push_back(invocation);  // keeps the reference we were given
    } else if (replies == DaemonReplies::held) {
      // The id is fixed on arrival, so a later release answers with the same id that an immediate
      // reply would have carried.
      daemon->held_.emplace_back(invocation, static_cast<guint32>(count));
    }
  }
  daemon->changed_.notify_all();
  if (replies == DaemonReplies::at_once) {
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(u)", static_cast<guint32>(count)));
  }
}

// Only schedules the work and returns, so callers have to wait for its effects. Calling it on a
// daemon that holds nothing just switches it to immediate replies.
void FakeNotificationDaemon::release() {
  // On the daemon's own thread, where the calls arrive.
  GSource* source = g_idle_source_new();
  g_source_set_callback(
      source,
      +[](gpointer data) -> gboolean {
        auto* daemon = static_cast<FakeNotificationDaemon*>(data);
        std::vector<std::pair<GDBusMethodInvocation*, guint32>> held;
        {
          std::lock_guard lock(daemon->mutex_);
          daemon->replies_ = DaemonReplies::at_once;
          // Emptying the member matters: each answer below consumes a reference, and serve would
          // otherwise drop it a second time on shutdown.
          held.swap(daemon->held_);
        }
        // Answered in arrival order and outside the lock. New Notify calls are handled on this
        // same thread, so none can slip in between.
        for (auto [invocation, id] : held)
          g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  g_source_attach(source, context_);
  // The context keeps its own reference to the attached source.
  g_source_unref(source);
}

std::vector<guint32> FakeNotificationDaemon::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

bool FakeNotificationDaemon::wait_for_closed(std::size_t count,
                                             std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  // Counts from the daemon's start, so it returns at once when enough ids came in earlier.
  return changed_.wait_for(lock, bound, [&] { return closed_.size() >= count; });
}

std::vector<ReceivedNotification> FakeNotificationDaemon::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

bool FakeNotificationDaemon::wait_for(std::size_t count, std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, bound, [&] { return received_.size() >= count; });
}

}  // namespace velmor_test
