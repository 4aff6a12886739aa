#pragma once

#include <cstddef>
#include <string_view>

#include "lib/startup_seams.h"

namespace lib {

// The built-in configuration is built on a thread of its own with this much stack; the
// event-loop thread keeps the executable's default.
inline constexpr std::size_t CONTEXT_STACK_SIZE = 8 * 1024 * 1024;
inline constexpr std::string_view CONTEXT_THREAD_NAME = "velmor-context";
// The name the fatal start-up message opens with.
inline constexpr std::string_view SHELL_LAYER_NAME = "velmor-shell";
// Every failure of start-up ends the process with this code.
inline constexpr int STARTUP_FAILURE_EXIT_CODE = 101;

// Assembles the application, builds the built-in configuration on the context thread and
// runs the shell's event loop on the calling thread. Never returns: the process ends inside
// the event loop with the application's exit code, or here with STARTUP_FAILURE_EXIT_CODE
// after a message on the error output.
[[noreturn]] void run_app(StartupSeams seams);

}  // namespace lib
