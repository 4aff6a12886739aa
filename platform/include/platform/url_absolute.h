#pragma once

#include <string_view>

namespace platform {

// Whether `text` is an absolute URL as the WHATWG URL Standard parses one without a base
// (any scheme: "https://host/path", "file:///x", "data:,x").
bool is_absolute_url(std::string_view text);

}  // namespace platform
