#pragma once

#include <string_view>

#include "platform/error.h"
#include "platform/resolved_grant.h"

namespace config {

// The one permission grant in force for pages, resolved to command keys when the program is
// built: pages of the service host in the main window may call the application's commands and
// the queries and services that the built-in permission sets name, nothing else.
using PageCapability = platform::ResolvedGrant;
using ResolvedCommand = platform::ResolvedCommand;

// The label of the one window whose pages are granted anything.
inline constexpr std::string_view granted_window_label = "main";

// Fails only when the pattern text does not compile.
[[nodiscard]] platform::Result<PageCapability> build_page_capability(
    std::string_view remote_url_pattern);

}  // namespace config
