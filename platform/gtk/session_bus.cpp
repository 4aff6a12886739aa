/*
 * Keeps one session-bus connection and replaces it when it closes. connect makes a first, blocking
 * attempt; later attempts are started by a timer and finish asynchronously. A live connection goes
 * through adopt, which publishes it and tells the listeners; its "closed" signal leads to lost,
 * which withdraws it and starts the timer again.
 */
#include "session_bus.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "glib_error.h"

namespace platform::gtk {
namespace {

std::string reason(const char* what, const GError* error) {
  return error_from(what, error).message;
}

}  // namespace

std::shared_ptr<SessionBus> SessionBus::connect() {
  // Held by a shared_ptr from the start, since try_again relies on weak_from_this.
  std::shared_ptr<SessionBus> bus(new SessionBus());
  GError* raw_error = nullptr;
  auto connection =
      GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (connection && !g_dbus_connection_is_closed(connection.get())) {
    bus->adopt(connection.get());
  } else {
    bus->last_error_ = reason("No session bus", error.get());
    bus->retry_later();
  }
  return bus;
}

// The timer holds a bare pointer to this object, so it must be removed here. A pending attempt
// holds only a weak pointer; cancelling just ends it early.
SessionBus::~SessionBus() {
  if (retry_source_ != 0)
    g_source_remove(retry_source_);
  if (attempt_)
    g_cancellable_cancel(attempt_.get());
}

// Does not report the current connection: a listener added while the bus is up must read
// connection() itself.
SessionBus::ListenerId SessionBus::listen(Listener listener) {
  const ListenerId id = next_listener_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void SessionBus::stop_listening(ListenerId id) {
  listeners_.erase(id);
}

void SessionBus::adopt(GDBusConnection* connection) {
  // Before anyone else can use it: a bus that goes away must not end the process.
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  connection_ = GObjectPtr<GDBusConnection>::share(connection);
  closed_handler_ = SignalConnection(connection, "closed", G_CALLBACK(on_closed), this);
  last_error_.clear();
  next_retry_ = first_retry;
  // State is complete before listeners run, so they can already use connection() and up().
  up_ = true;
  tell(connection);
}

void SessionBus::on_closed(GDBusConnection*, gboolean, GError* error, gpointer self) {
  static_cast<SessionBus*>(self)->lost(error);
}

void SessionBus::lost(const GError* error) {
  up_ = false;
  last_error_ = reason("The session bus has gone away", error);
  // The handler and connection_ each hold a reference to the dead connection. Both go, then the
  // listeners are told to let go, and only then is a retry scheduled.
  closed_handler_ = SignalConnection();
  connection_.reset();
  tell(nullptr);
  retry_later();
}

void SessionBus::retry_later() {
  retry_source_ = g_timeout_add(
      static_cast<guint>(next_retry_.count()),
      +[](gpointer self) -> gboolean {
        auto* bus = static_cast<SessionBus*>(self);
        // This source ends when the callback returns, so its id must be forgotten or the
        // destructor would remove it again.
        bus->retry_source_ = 0;
        bus->try_again();
        return G_SOURCE_REMOVE;
      },
      this);
  // Doubled after use: waits run 250, 500, 1000, 2000, 4000, then 5000 ms, as 8000 is capped.
  // adopt resets them.
  next_retry_ = std::min(next_retry_ * 2, longest_retry);
}

void SessionBus::try_again() {
  attempt_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  // Asked without waiting: a bus daemon that accepts the connection and then hangs must not
  // stall the event loop.
  g_bus_get(
      G_BUS_TYPE_SESSION, attempt_.get(),
      +[](GObject*, GAsyncResult* result, gpointer data) {
        // Frees the heap-allocated weak pointer on every return path.
        std::unique_ptr<std::weak_ptr<SessionBus>> weak(
            static_cast<std::weak_ptr<SessionBus>*>(data));
        GError* raw_error = nullptr;
        auto connection = GObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(result, &raw_error));
        GErrorPtr error(raw_error);
        auto bus = weak->lock();
        if (!bus || g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
          return;
        bus->attempt_.reset();
        // GLib hands out the dead connection again while anyone still holds it.
        if (connection && !g_dbus_connection_is_closed(connection.get())) {
          bus->adopt(connection.get());
          return;
        }
        // Also reached when GLib returned a closed connection without an error.
        bus->last_error_ = reason("No session bus", error.get());
        bus->retry_later();
      },
      new std::weak_ptr<SessionBus>(weak_from_this()));
}

// Calls run over a copy rather than the map itself, in order of registration because ids only
// grow.
void SessionBus::tell(GDBusConnection* connection) {
  std::vector<Listener> listeners;
  for (const auto& [id, listener] : listeners_)
    listeners.push_back(listener);
  for (const auto& listener : listeners)
    listener(connection);
}

}  // namespace platform::gtk
