#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

#include "gobject_ptr.h"
#include "session_bus.h"

namespace velmor_test {

// A connection of its own to the private session bus, as another program on the desktop
// would have, optionally owning a well-known name. Its callbacks run on the main context
// that is the thread default of the thread that makes it.
platform::gtk::GObjectPtr<GDBusConnection> connect_to_session_bus();
// Dies the test with a message when the bus refuses.
void own_name(GDBusConnection* bus, const std::string& name);

// The backend's own side of the session bus, as the client keeps it: one for the test
// program, made on its first use, on the test's thread.
std::shared_ptr<platform::gtk::SessionBus> backend_session_bus();

}  // namespace velmor_test
