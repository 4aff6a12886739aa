#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/error.h"
#include "platform/url_pattern.h"

namespace platform {

// The program's built-in pages.
struct LocalPages {};

// Pages whose address matches a URL pattern; the source text is kept for people reading it.
struct RemotePages {
  std::shared_ptr<const UrlPattern> pattern;
  std::string source;
};

// Which pages a grant entry is for.
using PageContext = std::variant<LocalPages, RemotePages>;

// The shell's reading of a grant's URL pattern: a constructor string whose missing or empty
// query and fragment, and missing, empty or "/" path, mean "any".
[[nodiscard]] Result<RemotePages> url_pattern_parse(std::string_view text);

}  // namespace platform
