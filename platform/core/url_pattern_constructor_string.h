#pragma once

#include <optional>
#include <string_view>

#include "platform/url_pattern.h"

namespace platform::detail {

// Splits a constructor string such as "https://*.example:8080/a/*?q#f" into its components.
// None when a component that must be compiled on the way (the protocol) does not compile.
std::optional<UrlPatternInit> parse_constructor_string(std::u32string_view input);

}  // namespace platform::detail
