#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

// A parsed address, component by component, as the WHATWG URL Standard records it.
struct Url {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;    // serialised; empty for file: URLs without a host
  std::optional<std::uint16_t> port;  // none when absent or the scheme's default
  std::vector<std::string> path;
  std::optional<std::string> opaque_path;  // set for addresses like "mailto:x"
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool special() const;
  // The URL path serializer: the path as the `pathname` getter gives it.
  std::string pathname() const;
  // The URL serializer, fragment included: the address as the `href` getter gives it.
  std::string href() const;
};

// The basic URL parser; none when the input is not a valid URL.
std::optional<Url> url_parse(std::string_view input, const Url* base = nullptr);

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };
std::string percent_encode(std::u32string_view input, EncodeSet set);

// The host parser for a special scheme's host (domain, IPv4 or bracketed IPv6), serialised.
std::optional<std::string> host_parse_special(std::u32string_view input);

// The path of a special URL as the path start state reads it with a state override: '?' and
// '#' are encoded rather than ending the path. The result is serialised.
std::string special_path_serialize(std::u32string_view input);

}  // namespace platform::detail
