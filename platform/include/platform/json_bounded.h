#pragma once

#include <cstddef>
#include <string_view>

#include "platform/error.h"
#include "platform/json.h"

namespace platform {

// Far above anything that the client's own files, pages, the push endpoint or the update
// manifest need, and far below what would exhaust a thread's stack in the JSON library's
// recursive copy, comparison and printing.
inline constexpr std::size_t kJsonMaxDepth = 128;

struct JsonBounds {
  std::size_t max_bytes;
  std::size_t max_depth = kJsonMaxDepth;
};

// How deeply arrays and objects nest in `text` (0 for a scalar), counted without parsing and
// without recursion, so that it is safe on any input; stops counting once past `limit` and
// returns limit + 1.
[[nodiscard]] std::size_t json_nesting_depth(std::string_view text, std::size_t limit);

// Reads JSON that comes from outside the process. Text longer than `max_bytes` or nested
// deeper than `max_depth` is refused before the JSON library sees it, so that nothing
// recursive ever walks such a value; text that is not JSON fails too. Never throws.
[[nodiscard]] Result<Json> json_parse_bounded(std::string_view text, JsonBounds bounds);

}  // namespace platform
