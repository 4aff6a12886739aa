/*
 * Counts text as an absolute URL exactly when url_parse accepts it.
 */
#include "platform/url_absolute.h"

#include "url_parser.h"

namespace platform {

bool is_absolute_url(std::string_view text) {
  return detail::url_parse(text).has_value();
}

}  // namespace platform
