#pragma once

#include <vector>

#include "platform/json.h"

namespace platform {

// Allowed and denied values of one scope (for the URL opener: objects {"url": pattern}).
struct Scope {
  std::vector<Json> allowed;
  std::vector<Json> denied;
};

}  // namespace platform
