/*
 * Runs the whole start-up in child processes and checks both the exit code and the error output.
 * lib::StartupSeams holds the three replaceable steps: spawning the context thread, building the
 * configuration on it, and running the shell with the result. The tests start from one working set
 * and replace the step that should fail, and each such failure must end the process with code 101.
 */
#include "lib/run_app.h"

#include <gtest/gtest.h>

#include <string>

#include "config/build_app_context.h"
#include "config/identifier.h"
#include "config/service_urls.h"
#include "platform/process.h"

namespace {

using testing::ExitedWithCode;

// Spawns the real context thread after checking what start-up asks for; anything else
// fails the start with a text that no expectation matches.
platform::Result<platform::StartedThread<config::AppContext>> checked_spawn(
    const std::string& name, std::size_t stack_size, lib::StartupSeams::ContextBody body) {
  // The expected values are written out rather than taken from lib's constants, so a change to
  // either constant shows up here.
  if (name != "velmor-context" || stack_size != 8'388'608u) {
    return platform::fail("unexpected context thread " + name + " " + std::to_string(stack_size));
  }
  return platform::thread_spawn_with_stack<config::AppContext>(name, stack_size, std::move(body));
}

// Stands in for the event loop: tells what it was given and ends the process the way the
// loop does, with the application's exit code.
platform::Error report_and_exit(platform::AppBuilder builder, platform::ShellContext context) {
  // Goes to the error output because that is the only stream a death test matches.
  platform::write_error_output("shell got " + std::to_string(builder.services().size()) +
                               " services for " + context.identifier + " " + context.version);
  // Ends the process instead of returning: an Error returned from this step is how a shell that
  // failed to start is reported.
  platform::process_exit(0);
}

// Exits with 0, so if a failed start still reached the shell, both the expected code 101 and the
// expected text would be missed.
platform::Error must_not_run(platform::AppBuilder, platform::ShellContext) {
  platform::write_error_output("the shell ran");
  platform::process_exit(0);
}

// A death test's expected text is a regular expression.
std::string escaped(std::string_view text) {
  std::string pattern;
  for (char c : text) {
    // Puts a backslash before each character with a special meaning, so "a.b" becomes "a\.b" and
    // its dot matches only a dot.
    if (std::string_view(".[]{}()\\*+?|^$").find(c) != std::string_view::npos)
      pattern += '\\';
    pattern += c;
  }
  return pattern;
}

lib::StartupSeams seams_with_real_context() {
  return lib::StartupSeams{.spawn_thread = checked_spawn,
                           .build_context = config::context_thread_main,
                           .run_shell = report_and_exit};
}

class RunAppDeathTest : public testing::Test {
 protected:
  // The children are started afresh rather than forked, since start-up uses threads.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(RunAppDeathTest, NormalStartRunsTheShellWithTheBuiltConfiguration) {
  const std::string identifier = config::identifier_for_host(config::SERVICE_HOST);
  // A death test's pattern may match anywhere in the output, so ^ and $ are needed to rule out
  // extra text before or after the line.
  EXPECT_EXIT(lib::run_app(seams_with_real_context()), ExitedWithCode(0),
              "^shell got 6 services for " + escaped(identifier) + " 0\\.1\\.2\n$");
}

TEST_F(RunAppDeathTest, ContextThreadThatCannotBeCreatedEndsWith101) {
  auto seams = seams_with_real_context();
  // Fails without running the body, so no configuration is built. The replaced step gives only the
  // system's text; run_app adds the part about the 8MiB stack.
  seams.spawn_thread = [](const std::string&, std::size_t, lib::StartupSeams::ContextBody) {
    return platform::Result<platform::StartedThread<config::AppContext>>(
        platform::fail("Resource temporarily unavailable"));
  };
  seams.run_shell = must_not_run;
  EXPECT_EXIT(lib::run_app(std::move(seams)), ExitedWithCode(101),
              "^unable to create thread with 8MiB stack: Resource temporarily unavailable\n$");
}

TEST_F(RunAppDeathTest, FailedConfigurationEndsWith101BeforeTheShellIsBuilt) {
  auto seams = seams_with_real_context();
  // This body still runs on a real thread, since checked_spawn stays in place, and its failure
  // comes back through the join. Two lines are expected: the thread's name with the cause, then
  // the step that could not be completed.
  seams.build_context = [](config::BuiltinAssets) {
    return platform::Result<config::AppContext>(platform::fail("invalid semantic version \"0.1\""));
  };
  seams.run_shell = must_not_run;
  EXPECT_EXIT(lib::run_app(std::move(seams)), ExitedWithCode(101),
              "^thread 'velmor-context' failed: invalid semantic version \"0\\.1\"\n"
              "building the built-in configuration failed during creation\n$");
}

TEST_F(RunAppDeathTest, ShellThatCannotBuildTheApplicationEndsWith101) {
  auto seams = seams_with_real_context();
  // The thread and the configuration succeed here, so the error returned by the shell is the only
  // cause of the exit with 101.
  seams.run_shell = [](platform::AppBuilder, platform::ShellContext) {
    return platform::Error{"cannot open display"};
  };
  EXPECT_EXIT(lib::run_app(std::move(seams)), ExitedWithCode(101),
              "^velmor-shell 앱 실행 오류: cannot open display\n$");
}

}  // namespace
