#pragma once

#include <functional>
#include <string>

#include "platform/error.h"
#include "platform/runtime.h"

namespace platform {

// Desktop notifications with a title and a body. Any thread.
class Notifications {
 public:
  using Done = std::move_only_function<void(Result<void>)>;

  virtual ~Notifications() = default;
  // Asks for the notification and calls `done` once with the outcome: from a thread of the
  // service's, or inside this call when the request fails at once. A request whose outcome
  // was a failure is never shown later.
  virtual void show(std::string title, std::string body, Done done) = 0;
};

// Shows the notification from a task and gives the outcome, holding no thread meanwhile.
Async<Result<void>> notification_show(TaskContext& context, Notifications& notifications,
                                      std::string title, std::string body);

}  // namespace platform
