#pragma once

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "gobject_ptr.h"
#include "signal_connection.h"

namespace platform::gtk {

// The process's shared session-bus connection (the one `g_bus_get` hands to libnotify,
// libdbusmenu and GIO), kept from ending the process when its bus goes away: GLib's default
// for that connection is to raise SIGTERM. When the bus has gone, the users are told, so that
// they let go of the dead connection (GLib hands out the same dead connection for as long as
// anyone holds it); then a new connection is tried after 250 ms, and again after twice as
// long each time up to every 5 s, until a bus answers at the session address again.
//
// Created on the event-loop thread, which runs every callback; `up` may be read on any
// thread.
class SessionBus : public std::enable_shared_from_this<SessionBus> {
 public:
  static constexpr std::chrono::milliseconds first_retry{250};
  static constexpr std::chrono::milliseconds longest_retry{5000};

  // Connects now, waiting for the bus; without a bus it keeps trying as above.
  static std::shared_ptr<SessionBus> connect();
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  // The live connection, or null while there is none.
  GDBusConnection* connection() const { return connection_.get(); }
  bool up() const { return up_.load(); }
  // Why there is no connection: GLib's last word, for error texts.
  const std::string& last_error() const { return last_error_; }

  // Called with each new connection once it is up, and with null when it has gone. Event-loop
  // thread; a listener may not add or remove listeners.
  using Listener = std::function<void(GDBusConnection* connection)>;
  using ListenerId = std::uint64_t;
  ListenerId listen(Listener listener);
  void stop_listening(ListenerId id);

 private:
  SessionBus() = default;

  void adopt(GDBusConnection* connection);
  static void on_closed(GDBusConnection* connection, gboolean remote_peer_vanished, GError* error,
                        gpointer self);
  void lost(const GError* error);
  void retry_later();
  void try_again();
  void tell(GDBusConnection* connection);

  GObjectPtr<GDBusConnection> connection_;
  SignalConnection closed_handler_;
  std::atomic<bool> up_{false};
  std::string last_error_;
  std::chrono::milliseconds next_retry_ = first_retry;
  guint retry_source_ = 0;
  GObjectPtr<GCancellable> attempt_;
  std::map<ListenerId, Listener> listeners_;
  ListenerId next_listener_ = 1;
};

}  // namespace platform::gtk
