#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::detail {

// The URL Standard's domain to ASCII, not strict: UTS #46 ToASCII, non-transitional, with
// CheckBidi and CheckJoiners on and CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off;
// then the result must be non-empty and hold no forbidden domain code point. The input is the
// host after percent-decoding; none when it is not a valid domain.
std::optional<std::string> domain_to_ascii(std::u32string_view domain);

}  // namespace platform::detail
