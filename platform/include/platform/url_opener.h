#pragma once

#include <functional>
#include <string>

#include "platform/error.h"
#include "platform/runtime.h"

namespace platform {

// Hands an address to the user's default handler for its scheme. Any thread.
class UrlOpener {
 public:
  using Done = std::move_only_function<void(Result<void>)>;

  virtual ~UrlOpener() = default;
  // Hands the address over and calls `done` once with the outcome, from a thread of the
  // service's or inside this call.
  virtual void open_external(std::string url, Done done) = 0;
};

// Hands the address over from a task and gives the outcome, holding no thread meanwhile.
Async<Result<void>> url_open_external(TaskContext& context, UrlOpener& opener, std::string url);

}  // namespace platform
