#pragma once

#include <string>
#include <string_view>

#include "config/semantic_version.h"
#include "platform/error.h"

namespace config {

// The package description.
struct AppMetadata {
  std::string name;
  SemanticVersion version;
  std::string_view authors;
  std::string_view description;
  std::string_view short_name;
};

// Fails only when the built-in version text does not parse.
[[nodiscard]] platform::Result<AppMetadata> build_app_metadata();

}  // namespace config
