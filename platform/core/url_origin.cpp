/*
 * Joins scheme, host and any parsed port into an origin; an unparsable address, missing host or
 * scheme without default port gives nullopt.
 */
#include "platform/url_origin.h"

#include <string>

#include "url_parser.h"

namespace platform {

std::optional<std::string> url_origin(std::string_view address) {
  auto url = detail::url_parse(address);
  if (!url || !url->host || !detail::default_port(url->scheme))
    return std::nullopt;
  std::string origin = url->scheme + "://" + *url->host;
  if (url->port)
    origin += ":" + std::to_string(*url->port);
  return origin;
}

}  // namespace platform
