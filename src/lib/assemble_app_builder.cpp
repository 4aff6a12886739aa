#include "lib/assemble_app_builder.h"

#include "bridge/dispatch_command.h"
#include "lib/setup_app.h"
#include "shell/app_window_events.h"

namespace lib {

platform::AppBuilder assemble_app_builder() {
  platform::AppBuilder builder;
  // Each service runs with its own defaults; the updater reads its settings from the
  // built-in configuration when the application is built.
  builder.add_service(platform::Service::shell_commands);
  builder.add_service(platform::Service::url_opener);
  builder.add_service(platform::Service::updater);
  builder.add_service(platform::Service::process_control);
  builder.add_service(platform::Service::settings_store);
  builder.add_service(platform::Service::notifications);

  builder.set_command_handler(&bridge::dispatch_command);
  builder.set_setup(&shell::setup_app);
  builder.add_window_listener(&shell::handle_app_window_event);
  return builder;
}

}  // namespace lib
