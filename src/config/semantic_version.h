#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace config {

// A version as Semantic Versioning 2.0.0 writes it: MAJOR.MINOR.PATCH[-PRE][+BUILD].
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; empty when none
  std::vector<std::string> build;        // dot-separated identifiers; empty when none

  bool operator==(const SemanticVersion&) const = default;
};

// Fails only on text that is not a semantic version.
[[nodiscard]] platform::Result<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace config
