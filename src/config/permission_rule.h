#pragma once

#include <string>
#include <string_view>

#include "config/permission_entry.h"

namespace config {

// A command's permission identifier: "allow-" or "deny-" and its name with underscores
// turned into hyphens ("set_app_theme" -> "allow-set-app-theme").
std::string allow_identifier(std::string_view command);
std::string deny_identifier(std::string_view command);

// The two entries that every command yields: one allowing exactly it, one denying exactly it.
PermissionEntry allow_entry(std::string_view command);
PermissionEntry deny_entry(std::string_view command);

}  // namespace config
