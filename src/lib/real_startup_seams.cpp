/*
 * Supplies the start-up steps the program really runs with: a native thread of a given stack size,
 * the configuration builder and the shell's event loop.
 */
#include "config/build_app_context.h"
#include "lib/startup_seams.h"

namespace lib {

StartupSeams real_startup_seams() {
  return StartupSeams{
      .spawn_thread =
          [](const std::string& name, std::size_t stack_size, StartupSeams::ContextBody body) {
            // The body is a move-only function, so it can only be moved on.
            return platform::thread_spawn_with_stack<config::AppContext>(name, stack_size,
                                                                         std::move(body));
          },
      .build_context = &config::context_thread_main,
      .run_shell = &platform::shell_run,
  };
}

}  // namespace lib
