#pragma once

#include <exception>
#include <string>
#include <utility>

#include "platform/process.h"

namespace platform::gtk {

// Runs one of the application's handlers from a callback of GTK, GLib or WebKit. A failure
// must not unwind through their C frames: a handler that fails fatally has its failure told
// on the error output and the process ends with 101, as at start-up.
template <typename Handler>
decltype(auto) end_process_on_failure(Handler&& handler) noexcept {
  try {
    return std::forward<Handler>(handler)();
  } catch (const std::exception& failure) {
    write_error_output(std::string("A handler of the application failed: ") + failure.what());
  } catch (...) {
    write_error_output("A handler of the application failed");
  }
  process_exit(101);
}

}  // namespace platform::gtk
