#pragma once

#include <vector>

#include "platform/json.h"

namespace config {

// The addresses that the URL opener may open for pages, as scope values {"url": glob}:
// mail and phone addresses and web pages, and nothing else (no "file:").
std::vector<platform::Json> opener_default_url_values();

}  // namespace config
