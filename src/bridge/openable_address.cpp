#include "bridge/openable_address.h"

#include "platform/parsed_url.h"

namespace bridge {
namespace {

bool openable_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

}  // namespace

std::optional<std::string> openable_address(std::string_view text) {
  // The parser takes no base: a relative address does not parse.
  const auto url = platform::url_parse_absolute(text);
  if (!url || !openable_scheme(url->scheme()))
    return std::nullopt;
  return url->href();
}

}  // namespace bridge
