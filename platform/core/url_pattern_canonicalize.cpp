#include "url_pattern_canonicalize.h"

#include "url_parser.h"
#include "utf8.h"

namespace platform::detail {

namespace {

bool is_ascii_alpha(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
bool is_ascii_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
char32_t ascii_lower(char32_t c) {
  return (c >= U'A' && c <= U'Z') ? c + 32 : c;
}

std::u32string encoded(std::u32string_view value, EncodeSet set) {
  return utf8_decode(percent_encode(value, set));
}

// The URL parser drops every ASCII tab and newline before it reads anything, so fixed text
// that it canonicalises does the same.
std::u32string without_tabs_and_newlines(std::u32string_view value) {
  std::u32string out(value);
  std::erase_if(out, [](char32_t c) { return c == U'\t' || c == U'\n' || c == U'\r'; });
  return out;
}

}  // namespace

std::optional<std::u32string> canonicalize_protocol(std::u32string_view raw) {
  if (raw.empty())
    return std::u32string();
  // Read as the scheme of a whole address, whose leading controls and spaces are trimmed.
  std::u32string value = without_tabs_and_newlines(raw);
  std::size_t start = 0;
  while (start < value.size() && value[start] <= U' ')
    ++start;
  value.erase(0, start);
  if (value.empty() || !is_ascii_alpha(value[0]))
    return std::nullopt;
  std::u32string out;
  for (char32_t c : value) {
    if (!(is_ascii_alpha(c) || is_ascii_digit(c) || c == U'+' || c == U'-' || c == U'.')) {
      return std::nullopt;
    }
    out.push_back(ascii_lower(c));
  }
  return out;
}

std::optional<std::u32string> canonicalize_username(std::u32string_view value) {
  return encoded(value, EncodeSet::userinfo);
}

std::optional<std::u32string> canonicalize_password(std::u32string_view value) {
  return encoded(value, EncodeSet::userinfo);
}

std::optional<std::u32string> canonicalize_hostname(std::u32string_view raw) {
  if (raw.empty())
    return std::u32string();
  // The whole text must be a host: a character that would end one (a slash or backslash, '?',
  // '#', ':') makes the pattern fail rather than cut the host short.
  const auto host = host_parse_special(without_tabs_and_newlines(raw));
  if (!host)
    return std::nullopt;
  return utf8_decode(*host);
}

std::optional<std::u32string> canonicalize_ipv6_hostname(std::u32string_view value) {
  std::u32string out;
  for (char32_t c : value) {
    const bool hex = is_ascii_digit(c) || (ascii_lower(c) >= U'a' && ascii_lower(c) <= U'f');
    if (!hex && c != U'[' && c != U']' && c != U':')
      return std::nullopt;
    out.push_back(ascii_lower(c));
  }
  return out;
}

std::optional<std::u32string> canonicalize_port(std::u32string_view raw) {
  if (raw.empty())
    return std::u32string();
  const std::u32string value = without_tabs_and_newlines(raw);
  if (value.empty())
    return std::nullopt;
  std::uint32_t port = 0;
  for (char32_t c : value) {
    if (!is_ascii_digit(c))
      return std::nullopt;
    port = port * 10 + (c - U'0');
    if (port > 65535)
      return std::nullopt;
  }
  return utf8_decode(std::to_string(port));
}

std::optional<std::u32string> canonicalize_pathname(std::u32string_view value) {
  if (value.empty())
    return std::u32string();
  // A relative piece is read behind a throw-away segment, so that its dots are not taken as
  // dot segments of its own.
  const bool leading_slash = value[0] == U'/';
  const std::u32string modified =
      leading_slash ? std::u32string(value) : U"/-" + std::u32string(value);
  std::u32string result = utf8_decode(special_path_serialize(modified));
  if (!leading_slash)
    result = result.substr(std::min<std::size_t>(2, result.size()));
  return result;
}

std::optional<std::u32string> canonicalize_opaque_pathname(std::u32string_view value) {
  // In an opaque path a '?' or '#' starts the query or fragment, which are not the path's.
  std::u32string path = without_tabs_and_newlines(value);
  path.erase(std::min(path.find_first_of(U"?#"), path.size()));
  return encoded(path, EncodeSet::c0_control);
}

std::optional<std::u32string> canonicalize_search(std::u32string_view value) {
  return encoded(without_tabs_and_newlines(value), EncodeSet::special_query);
}

std::optional<std::u32string> canonicalize_hash(std::u32string_view value) {
  return encoded(without_tabs_and_newlines(value), EncodeSet::fragment);
}

}  // namespace platform::detail
