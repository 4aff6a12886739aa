#include "url_pattern_component.h"

#include "utf8.h"

namespace platform::detail {

bool Component::matches(const std::string& value) const {
  // A match that std::regex gives up on (it may throw on complexity) is no match.
  try {
    return std::regex_match(value, regexp);
  } catch (const std::regex_error&) {
    return false;
  }
}

std::optional<Component> compile_component(std::u32string_view input,
                                           const EncodingCallback& encode,
                                           const PatternOptions& options) {
  const auto parts = parse_pattern_string(input, options, encode);
  if (!parts)
    return std::nullopt;
  const std::u32string source = generate_regexp(*parts, options);
  Component component;
  auto flags = std::regex::ECMAScript;
#if defined(__GLIBCXX__)
  // libstdc++'s default matcher recurses once per input character and overflows the stack
  // on a long address (a page can make its own address as long as it likes); its
  // breadth-first matcher does not. Only a boolean match is asked, so the two agree.
  flags |= std::regex_constants::__polynomial;
#endif
  if (options.ignore_case)
    flags |= std::regex::icase;
  // std::regex reports a malformed expression (from a regexp group) by throwing; that is a
  // pattern that does not compile, nothing more.
  try {
    component.regexp = std::regex(utf8_encode(source), flags);
  } catch (const std::regex_error&) {
    return std::nullopt;
  }
  component.pattern_string = utf8_encode(generate_pattern_string(*parts, options));
  return component;
}

bool matches_special_scheme(const Component& protocol) {
  for (const char* scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
    if (protocol.matches(scheme))
      return true;
  }
  return false;
}

}  // namespace platform::detail
