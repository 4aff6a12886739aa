#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::detail {

// The URL Pattern standard's canonicalisation of each component's fixed text, by the URL
// parser's rules for that component. None when the text cannot stand in that component.
std::optional<std::u32string> canonicalize_protocol(std::u32string_view value);
std::optional<std::u32string> canonicalize_username(std::u32string_view value);
std::optional<std::u32string> canonicalize_password(std::u32string_view value);
std::optional<std::u32string> canonicalize_hostname(std::u32string_view value);
std::optional<std::u32string> canonicalize_ipv6_hostname(std::u32string_view value);
std::optional<std::u32string> canonicalize_port(std::u32string_view value);
std::optional<std::u32string> canonicalize_pathname(std::u32string_view value);
std::optional<std::u32string> canonicalize_opaque_pathname(std::u32string_view value);
std::optional<std::u32string> canonicalize_search(std::u32string_view value);
std::optional<std::u32string> canonicalize_hash(std::u32string_view value);

}  // namespace platform::detail
