/*
 * Checks that an error line reaches stderr before an exit that skips the atexit handlers, and that
 * the argument list leaves out the program path.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

TEST(ProcessDeathTest, ErrorLineThenImmediateExit) {
  // This style runs the test binary afresh for the child, so no threads of the parent matter.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Clean-up that must not run on the way out.
        std::atexit([] { std::fputs("clean-up ran\n", stderr); });
        std::fputs("earlier ", stderr);
        platform::write_error_output("Failed to setup app: no folder");
        platform::process_exit(101);
      },
      ::testing::ExitedWithCode(101), "^earlier Failed to setup app: no folder\n$");
}

}  // namespace

namespace {

TEST(ProcessArgumentsTest, AreTheCommandLineAfterTheProgramPath) {
  const std::vector<std::string> argv = ::testing::internal::GetArgvs();
  ASSERT_FALSE(argv.empty());
  EXPECT_EQ(platform::process_arguments(), std::vector<std::string>(argv.begin() + 1, argv.end()));
}

}  // namespace
