#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "config/app_context.h"
#include "config/builtin_assets.h"
#include "platform/error.h"
#include "platform/shell.h"
#include "platform/thread.h"

namespace lib {

// The steps of start-up that reach outside the process's own logic. The program runs with
// the real ones (real_startup_seams); tests put in steps that fail or that stop short of a
// real event loop.
struct StartupSeams {
  using ContextBody = std::move_only_function<platform::Result<config::AppContext>()>;
  using ThreadSpawner = std::function<platform::Result<platform::StartedThread<config::AppContext>>(
      const std::string& name, std::size_t stack_size, ContextBody body)>;
  using ContextBuilder = std::function<platform::Result<config::AppContext>(config::BuiltinAssets)>;
  using ShellRunner = std::function<platform::Error(platform::AppBuilder, platform::ShellContext)>;

  ThreadSpawner spawn_thread;
  ContextBuilder build_context;
  ShellRunner run_shell;
};

// Native threads, the built-in configuration and the desktop shell's event loop.
StartupSeams real_startup_seams();

}  // namespace lib
