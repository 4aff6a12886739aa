#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"

namespace config {

enum class PlatformTag : std::uint8_t { gnu_linux, windows, macos, android, ios };

// One permission: the commands it allows or denies and the scope values it carries. An
// absent list and an empty list are different values.
struct PermissionEntry {
  std::string id;
  std::optional<std::string> description;
  std::vector<std::string> commands_allowed;
  std::vector<std::string> commands_denied;
  std::optional<std::vector<platform::Json>> scope_allowed;
  std::optional<std::vector<platform::Json>> scope_denied;
  std::optional<std::vector<PlatformTag>> platform_tags;
};

}  // namespace config
