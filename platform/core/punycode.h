#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::detail {

// Punycode (RFC 3492) without the "xn--" prefix and without a length limit. Decoding fails on
// a character that is not a digit of the encoding, on an overflow and on a result that is not
// a Unicode scalar value; basic code points are taken as they stand (no case folding).
std::optional<std::u32string> punycode_decode(std::string_view input);
std::optional<std::string> punycode_encode(std::u32string_view input);

}  // namespace platform::detail
