#pragma once

#include <string>
#include <string_view>

namespace platform::detail {

// UTF-8 decoding as the Encoding Standard does it: a malformed sequence becomes U+FFFD.
std::u32string utf8_decode(std::string_view bytes);
void utf8_append(std::string& out, char32_t code_point);
std::string utf8_encode(std::u32string_view code_points);
// The text with every malformed sequence replaced by U+FFFD; valid UTF-8 comes back unchanged.
std::string utf8_repair(std::string_view bytes);

}  // namespace platform::detail
