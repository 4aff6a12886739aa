#pragma once

#include <string>

#include "platform/error.h"

namespace platform {

// Desktop notifications with a title and a body. Any thread.
class Notifications {
 public:
  virtual ~Notifications() = default;
  [[nodiscard]] virtual Result<void> show(const std::string& title, const std::string& body) = 0;
};

}  // namespace platform
