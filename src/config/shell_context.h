#pragma once

#include "config/app_context.h"
#include "platform/shell.h"

namespace config {

// What the shell reads of the record: identity, the services' settings, the default window
// icon and the access authority.
platform::ShellContext to_shell_context(const AppContext& context);

}  // namespace config
