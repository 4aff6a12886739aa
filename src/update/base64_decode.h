#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace update {

// Standard base64 with its padding, the whole text and nothing else (no line breaks, no
// blanks); none when `text` is not that.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace update
