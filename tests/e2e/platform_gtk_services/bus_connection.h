#pragma once

#include <gio/gio.h>

#include <string>

#include "gobject_ptr.h"

namespace velmor_test {

// A connection of its own to the private session bus, as another program on the desktop
// would have, optionally owning a well-known name. Its callbacks run on the main context
// that is the thread default of the thread that makes it.
platform::gtk::GObjectPtr<GDBusConnection> connect_to_session_bus();
// Dies the test with a message when the bus refuses.
void own_name(GDBusConnection* bus, const std::string& name);

}  // namespace velmor_test
