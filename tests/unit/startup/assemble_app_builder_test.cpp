#include "lib/assemble_app_builder.h"

#include <gtest/gtest.h>

#include <vector>

#include "bridge/dispatch_command.h"
#include "lib/setup_app.h"
#include "shell/app_window_events.h"

namespace {

using platform::Service;

TEST(AssembleAppBuilder, AddsTheSixServicesInOrder) {
  auto builder = lib::assemble_app_builder();
  EXPECT_EQ(builder.services(),
            (std::vector<Service>{Service::shell_commands, Service::url_opener, Service::updater,
                                  Service::process_control, Service::settings_store,
                                  Service::notifications}));
}

TEST(AssembleAppBuilder, HandsTheSystemsThreeHandlersToTheShell) {
  auto builder = lib::assemble_app_builder();

  using CommandHandler = bool (*)(platform::PageCall&);
  // target() gives null unless the stored callable has exactly this pointer type, so even a lambda
  // that forwards to the same function would fail the next check.
  auto* command_handler = builder.command_handler().target<CommandHandler>();
  ASSERT_NE(command_handler, nullptr);
  EXPECT_EQ(*command_handler, &bridge::dispatch_command);

  using SetupStep = platform::Result<void> (*)(platform::App&);
  auto* setup = builder.setup().target<SetupStep>();
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(*setup, &shell::setup_app);

  using WindowListener =
      platform::CloseDecision (*)(platform::App&, platform::Window&, const platform::WindowEvent&);
  // Must be fatal, since front() on an empty list is undefined.
  ASSERT_EQ(builder.window_listeners().size(), 1u);
  auto* listener = builder.window_listeners().front().target<WindowListener>();
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(*listener, &shell::handle_app_window_event);
}

}  // namespace
