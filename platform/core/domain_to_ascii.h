#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::detail {

// The URL Standard's domain to ASCII, not strict: UTS #46 ToASCII, non-transitional, with
// CheckBidi and CheckJoiners on and CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off;
// an empty result fails. The input is the host after percent-decoding, as UTF-8 with every
// malformed sequence already replaced; none when it is not a valid domain. Forbidden domain
// code points are the host parser's to check.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace platform::detail
