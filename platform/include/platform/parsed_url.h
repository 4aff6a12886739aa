#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// An absolute address as the WHATWG URL Standard parses it.
class ParsedUrl {
 public:
  ParsedUrl(std::string scheme, std::string href)
      : scheme_(std::move(scheme)), href_(std::move(href)) {}

  // In lower case, without the colon: "https", "mailto", "tel", "file", "javascript".
  const std::string& scheme() const { return scheme_; }
  // The address serialised, fragment included: what a browser's `href` gives.
  const std::string& href() const { return href_; }

 private:
  std::string scheme_;
  std::string href_;
};

// The URL Standard's basic URL parser with no base. None for text that is not a valid
// absolute URL: a relative reference, a bare host name or path, a program name, the empty
// text, an invalid host. Any scheme parses (file:, javascript:, ...): callers choose which
// ones they accept.
std::optional<ParsedUrl> url_parse_absolute(std::string_view input);

}  // namespace platform
