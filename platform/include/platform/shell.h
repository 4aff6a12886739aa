#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app.h"
#include "platform/error.h"
#include "platform/image.h"
#include "platform/json.h"
#include "platform/page_call.h"
#include "platform/window.h"

namespace platform {

class AccessAuthority;

// The services an application can be built with.
enum class Service {
  shell_commands,
  url_opener,
  updater,
  process_control,
  settings_store,
  notifications,
};

using SetupStep = std::function<Result<void>(App& app)>;
using AppWindowListener =
    std::function<CloseDecision(App& app, Window& window, const WindowEvent& event)>;

// What the application is assembled from before it is built.
class AppBuilder {
 public:
  void add_service(Service service) { services_.push_back(service); }
  void set_command_handler(CommandHandler handler) { command_handler_ = std::move(handler); }
  void set_setup(SetupStep setup) { setup_ = std::move(setup); }
  void add_window_listener(AppWindowListener listener) {
    window_listeners_.push_back(std::move(listener));
  }

  const std::vector<Service>& services() const { return services_; }
  const CommandHandler& command_handler() const { return command_handler_; }
  const SetupStep& setup() const { return setup_; }
  const std::vector<AppWindowListener>& window_listeners() const { return window_listeners_; }

 private:
  std::vector<Service> services_;
  CommandHandler command_handler_;
  SetupStep setup_;
  std::vector<AppWindowListener> window_listeners_;
};

// What the shell needs of the built-in configuration.
struct ShellContext {
  std::string identifier;    // names the per-user data folder
  std::string product_name;  // application name of notifications, default titles
  std::string version;
  Json plugin_settings = Json::object();  // service name -> settings
  std::optional<RgbaImage> default_window_icon;
  std::shared_ptr<const AccessAuthority> authority;
};

// Builds the application and runs its event loop on the calling thread. Returns only when
// building failed; otherwise the process ends inside the loop with the exit code that the
// application asked for (0 when none), after the setup step's error text when it failed.
[[nodiscard]] Error shell_run(AppBuilder builder, ShellContext context);

}  // namespace platform
