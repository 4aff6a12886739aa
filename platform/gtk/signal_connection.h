#pragma once

#include <glib-object.h>

#include <utility>

#include "gobject_ptr.h"

namespace platform::gtk {

// One signal handler on one GObject, disconnected when this goes. Holds a reference of its
// own to the object, so the handler can always be disconnected.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data)
      : instance_(GObjectPtr<GObject>::share(G_OBJECT(instance))),
        handler_id_(g_signal_connect(instance, signal, handler, data)) {}

  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::move(other.instance_)), handler_id_(std::exchange(other.handler_id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      instance_ = std::move(other.instance_);
      handler_id_ = std::exchange(other.handler_id_, 0);
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() { disconnect(); }

 private:
  void disconnect() {
    if (handler_id_ != 0) {
      g_signal_handler_disconnect(instance_.get(), std::exchange(handler_id_, 0));
    }
    instance_.reset();
  }

  GObjectPtr<GObject> instance_;
  gulong handler_id_ = 0;
};

}  // namespace platform::gtk
