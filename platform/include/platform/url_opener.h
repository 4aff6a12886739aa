#pragma once

#include <string>

#include "platform/error.h"

namespace platform {

// Hands an address to the user's default handler for its scheme. Any thread.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  [[nodiscard]] virtual Result<void> open_external(const std::string& url) = 0;
};

}  // namespace platform
