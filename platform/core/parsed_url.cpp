/*
 * Parses an absolute URL and keeps its scheme and href() text; failure gives none.
 */
#include "platform/parsed_url.h"

#include "url_parser.h"

namespace platform {

std::optional<ParsedUrl> url_parse_absolute(std::string_view input) {
  const auto url = detail::url_parse(input);
  if (!url)
    return std::nullopt;
  return ParsedUrl(url->scheme, url->href());
}

}  // namespace platform
