#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.h"

namespace platform::gtk {

// The scripts that every window's top frame gets in the page's own world, in order: the
// shell's page object first, then the page scripts of the services the application has.
std::vector<std::string> shell_page_scripts(const std::vector<Service>& services);

// The relay that runs in the shell's isolated world (see PageBridge), with the bridge's limits.
std::string bridge_relay_script();

}  // namespace platform::gtk
