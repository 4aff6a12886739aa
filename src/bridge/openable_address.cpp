#include "bridge/openable_address.h"

#include "url_parser.h"

namespace bridge {
namespace {

// An absolute address as the URL parser gives it: its scheme and its serialised form.
struct AbsoluteUrl {
  std::string scheme;
  std::string href;
};

// The URL Standard's serialiser, fragment included.
std::string serialise(const platform::detail::Url& url) {
  std::string out = url.scheme + ":";
  if (url.host) {
    out += "//";
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty())
        out += ":" + url.password;
      out += "@";
    }
    out += *url.host;
    if (url.port)
      out += ":" + std::to_string(*url.port);
  } else if (!url.opaque_path && url.path.size() > 1 && url.path.front().empty()) {
    out += "/.";
  }
  out += url.pathname();
  if (url.query)
    out += "?" + *url.query;
  if (url.fragment)
    out += "#" + *url.fragment;
  return out;
}

// The parser with no base: a relative reference does not parse.
std::optional<AbsoluteUrl> parse_absolute(std::string_view text) {
  const auto url = platform::detail::url_parse(text);
  if (!url)
    return std::nullopt;
  return AbsoluteUrl{url->scheme, serialise(*url)};
}

bool openable_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

}  // namespace

std::optional<std::string> openable_address(std::string_view text) {
  auto url = parse_absolute(text);
  if (!url || !openable_scheme(url->scheme))
    return std::nullopt;
  return std::move(url->href);
}

}  // namespace bridge
