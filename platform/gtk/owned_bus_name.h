#pragma once

#include <gio/gio.h>

#include <string>

#include "gobject_ptr.h"
#include "platform/error.h"

namespace platform::gtk {

// A well-known name owned on a bus connection, released when this goes.
class OwnedBusName {
 public:
  // Asks the bus for the name and waits for its answer (the bus daemon answers at once);
  // a name that another connection holds is an error, not a place in the queue.
  [[nodiscard]] static Result<OwnedBusName> request(GDBusConnection* bus, std::string name);
  OwnedBusName(OwnedBusName&& other) noexcept = default;
  OwnedBusName& operator=(OwnedBusName&& other) noexcept;
  OwnedBusName(const OwnedBusName&) = delete;
  OwnedBusName& operator=(const OwnedBusName&) = delete;
  ~OwnedBusName();

  const std::string& name() const { return name_; }

 private:
  OwnedBusName(GObjectPtr<GDBusConnection> bus, std::string name);
  void release();

  GObjectPtr<GDBusConnection> bus_;
  std::string name_;
};

}  // namespace platform::gtk
