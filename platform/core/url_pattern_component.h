#pragma once

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "url_pattern_parts.h"

namespace platform::detail {

// One compiled component of a URL pattern.
struct Component {
  std::string pattern_string;
  std::regex regexp;

  bool matches(const std::string& value) const;
};

std::optional<Component> compile_component(std::u32string_view input,
                                           const EncodingCallback& encode,
                                           const PatternOptions& options);

// Whether the protocol component matches one of the special schemes (then its path is read
// as a hierarchical path).
bool matches_special_scheme(const Component& protocol);

}  // namespace platform::detail
