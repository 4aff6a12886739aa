#include "lib/run_app.h"

#include <string>
#include <utility>

#include "config/builtin_assets.h"
#include "config/shell_context.h"
#include "lib/assemble_app_builder.h"
#include "platform/process.h"

namespace lib {

namespace {

// Start-up shows no dialog: the text goes to the error output and the process ends.
[[noreturn]] void stop_start_up(std::initializer_list<std::string_view> lines) {
  for (auto line : lines)
    platform::write_error_output(line);
  platform::process_exit(STARTUP_FAILURE_EXIT_CODE);
}

config::AppContext obtain_app_context(const StartupSeams& seams) {
  auto thread = seams.spawn_thread(
      std::string(CONTEXT_THREAD_NAME), CONTEXT_STACK_SIZE,
      [build = seams.build_context, assets = config::builtin_assets()]() mutable {
        return build(std::move(assets));
      });
  if (!thread) {
    stop_start_up({"unable to create thread with 8MiB stack: " + thread.error().message});
  }

  // Waits on the event-loop thread: nothing else runs until the configuration exists.
  auto context = std::move(*thread).join();
  if (!context) {
    stop_start_up(
        {"thread '" + std::string(CONTEXT_THREAD_NAME) + "' failed: " + context.error().message,
         "building the built-in configuration failed during creation"});
  }
  return std::move(*context);
}

}  // namespace

void run_app(StartupSeams seams) {
  platform::AppBuilder builder = assemble_app_builder();
  const config::AppContext context = obtain_app_context(seams);

  // Comes back only when the shell could not build the application.
  platform::Error error = seams.run_shell(std::move(builder), config::to_shell_context(context));
  stop_start_up({std::string(SHELL_LAYER_NAME) + " 앱 실행 오류: " + error.message});
}

}  // namespace lib
