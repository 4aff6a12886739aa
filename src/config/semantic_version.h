#pragma once

#include <compare>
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

// The version's text: MAJOR.MINOR.PATCH, then "-" and the pre-release identifiers and "+" and
// the build identifiers when there are any.
std::string to_string(const SemanticVersion& version);

// Semantic Versioning precedence (MAJOR, MINOR, PATCH numerically; a pre-release below its
// release; pre-release identifiers one by one, numeric ones numerically and below
// alphanumeric ones, fewer below more), and then, where precedence ties, the build
// identifiers by the same rules, so that only equal versions compare equal. Numeric build
// identifiers may have leading zeros: "7" and "007" have the same value and are ordered by
// their text.
std::strong_ordering compare_versions(const SemanticVersion& left, const SemanticVersion& right);

}  // namespace config
