#pragma once

#include <mutex>
#include <optional>

#include "platform/runtime.h"

namespace shell {

// The delayed save that the main window's last move or resize started, so that the next one
// can cancel it. The lock is held only to swap the handle, never across the wait or the save.
struct PendingSave {
  std::mutex mutex;
  std::optional<platform::TaskHandle> task;
};

}  // namespace shell
