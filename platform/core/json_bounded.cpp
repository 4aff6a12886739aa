/*
 * Parses JSON only after its size and nesting have been checked against the caller's bounds. The
 * size check comes first, so the depth scan never reads more than max_bytes. The scan runs before
 * the parser, which therefore never sees text nested too deeply.
 */
#include "platform/json_bounded.h"

#include <string>

namespace platform {

// Brackets inside strings do not count: ["[", {}] has depth 2. The scan stops at the first level
// past the limit and returns limit + 1, so a larger result is not the true depth.
std::size_t json_nesting_depth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      // An escaped quote must not end the string, or the brackets after it would be miscounted.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        ++depth;
        if (depth > deepest) {
          deepest = depth;
          if (deepest > limit)
            return limit + 1;
        }
        break;
      case ']':
      case '}':
        // An unbalanced closing bracket is the parser's to refuse; it only must not wrap.
        if (depth > 0)
          --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

Result<Json> json_parse_bounded(std::string_view text, JsonBounds bounds) {
  if (text.size() > bounds.max_bytes)
    return fail("the JSON text is larger than " + std::to_string(bounds.max_bytes) + " bytes");
  if (json_nesting_depth(text, bounds.max_depth) > bounds.max_depth)
    return fail("the JSON text nests deeper than " + std::to_string(bounds.max_depth) + " levels");
  try {
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded())
      return fail("the text is not JSON");
    return parsed;
  } catch (const Json::exception& error) {
    return fail(std::string("the text is not JSON: ") + error.what());
  }
}

}  // namespace platform
