/*
 * Turns pattern text into RemotePages, passing on parse and compile errors. A search, hash or path
 * that is missing or empty, or a path of just "/", becomes "*", so a pattern naming only a host
 * covers all its pages.
 */
#include "platform/page_context.h"

namespace platform {

Result<RemotePages> url_pattern_parse(std::string_view text) {
  auto init = UrlPattern::parse_constructor_string(text);
  if (!init) {
    return std::unexpected(init.error());
  }
  if (!init->search || init->search->empty()) {
    init->search = "*";
  }
  if (!init->hash || init->hash->empty()) {
    init->hash = "*";
  }
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/") {
    init->pathname = "*";
  }
  auto pattern = UrlPattern::create(*init);
  if (!pattern) {
    return std::unexpected(pattern.error());
  }
  return RemotePages{std::make_shared<const UrlPattern>(std::move(*pattern)), std::string(text)};
}

}  // namespace platform
