#include "layer_app.h"

#include <cstdlib>

#include "event_loop.h"
#include "notifications.h"
#include "platform/access_authority.h"
#include "platform/page_context.h"
#include "platform/settings_store.h"
#include "session_bus.h"
#include "url_opener.h"
#include "wait_for.h"
#include "x11_probe.h"

namespace layer_test {
namespace {

// A variable that is set but empty counts as unset and gives the fallback.
std::string environment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// The scheme, the host and the window label must all match. A page on plain http, on another host
// or in a window such as "second" has no grant, which the bridge's refusal tests rely on.
platform::ResolvedCommand service_pages_in_main() {
  auto pages = platform::url_pattern_parse("https://" + service_host() + "/*");
  auto main = platform::GlobPattern::compile("main");
  platform::ResolvedCommand command;
  command.context = *pages;
  command.windows = {*main};
  return command;
}

std::shared_ptr<const platform::AccessAuthority> test_authority() {
  platform::ResolvedGrant grant;
  grant.allowed["record"] = {service_pages_in_main()};
  // The plugin commands get the same limits as "record": https pages of the service host in
  // "main".
  for (const char* key :
       {"plugin:opener|open_url", "plugin:notification|notify",
        "plugin:notification|is_permission_granted", "plugin:notification|request_permission"}) {
    grant.allowed[key] = {service_pages_in_main()};
  }
  // The client's own opener scope.
  for (const char* url : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    grant.service_scopes["opener"].allowed.push_back({{"url", url}});
  }
  grant.has_app_manifest = true;
  return std::make_shared<platform::AccessAuthority>(std::move(grant));
}

}  // namespace

std::string service_host() {
  return environment("VELMOR_SERVICE_HOST", "www.velmor.example");
}
std::string other_host() {
  return environment("VELMOR_OTHER_HOST", "other.velmor.example");
}
std::string service_url(const std::string& path) {
  return "https://" + service_host() + path;
}

// Built on first use and never destroyed, so no GTK object is torn down during static destruction.
// The first call must come from the thread that is to run the loop, because the constructor
// creates the event loop on its own thread.
LayerApp& LayerApp::get() {
  static LayerApp* instance = new LayerApp();
  return *instance;
}

LayerApp::LayerApp() {
  platform::AppBuilder builder;
  builder.add_service(platform::Service::url_opener);
  builder.add_service(platform::Service::notifications);
  builder.set_command_handler([this](platform::PageCall& call) {
    if (call.command() != "record")
      return false;
    if (call.arguments().is_object() && call.arguments().contains("decline"))
      return false;
    calls_.push_back({call.command(), call.arguments(), call.window_label()});
    platform::Json arguments = call.arguments();
    std::move(call).resolve(platform::Json{{"recorded", arguments}});
    return true;
  });
  builder.add_window_listener(
      [this](platform::App&, platform::Window&, const platform::WindowEvent& event) {
        app_events.push_back(event.kind);
        return event.kind == platform::WindowEventKind::close_requested
                   ? close_decision
                   : platform::CloseDecision::close;
      });

  platform::ShellContext context;
  context.identifier = "example.velmor.layer-test";
  context.product_name = "layer test";
  context.version = "0.0.1";
  context.authority = test_authority();
  auto runtime = platform::Runtime::create();
  auto store = platform::StoreService::create(
      runtime, [] { return platform::xdg_data_folder("example.velmor.layer-test"); },
      [](const platform::StoreChange&) {});
  auto session_bus = platform::gtk::SessionBus::connect();
  auto notifications =
      platform::gtk::LibnotifyNotifications::create(context.product_name, session_bus);
  auto app = platform::gtk::GtkApp::create(
      builder, std::move(context),
      platform::gtk::GtkApp::Parts{
          .loop = platform::gtk::EventLoop::create_on_this_thread(),
          .runtime = runtime,
          .store = store,
          .notifications = std::move(*notifications),
          .url_opener = std::make_unique<platform::gtk::GioUrlOpener>(),
          .session_bus = session_bus,
      });
  app_ = *app;
}

std::shared_ptr<platform::gtk::GtkWindow> LayerApp::open(const std::string& label,
                                                         const std::string& url,
                                                         std::string initialization_script,
                                                         platform::LogicalSize inner_size) {
  platform::WindowOptions options;
  options.label = label;
  options.url = url;
  // The counter makes each title unique ("layer window 1", then 2), even when a label is used
  // again; close_all depends on that to find the right window.
  options.title = last_window_title = "layer window " + std::to_string(++windows_made_);
  options.inner_size = inner_size;
  options.min_inner_size = {380, 700};
  options.initialization_script = std::move(initialization_script);
  // Kept aside because `options` is moved into window_create.
  std::string title = options.title;
  auto window = app_->window_create(std::move(options));
  if (!window)
    return nullptr;
  open_windows_.emplace_back(label, title);
  // The cast holds because the application is a GtkApp, built above, whose windows are GtkWindows.
  return std::static_pointer_cast<platform::gtk::GtkWindow>(*window);
}

bool LayerApp::close_all() {
  // The default answer is to keep windows open, which would turn down the requests made below.
  close_decision = platform::CloseDecision::close;
  bool all_gone = true;
  for (const auto& [label, title] : open_windows_) {
    if (!app_->window_get(label))
      continue;
    std::optional<std::string> id;
    // The window may not be findable by its title at once, so the lookup is repeated until it
    // gives an id or time runs out.
    wait_for([&] { return (id = window_id_by_title(title)).has_value(); });
    if (id)
      (void)request_close(*id);
    // The wait stands before `&& all_gone`, so one window that stays open does not cut short the
    // wait for the others.
    all_gone = wait_for([&, label = label] { return !app_->window_get(label); }) && all_gone;
  }
  open_windows_.clear();
  close_decision = platform::CloseDecision::keep_open;
  return all_gone;
}

bool LayerApp::wait_loaded(platform::gtk::GtkWindow& window) {
  return wait_for([&] { return window.page_loaded(); });
}

// The title must not already start with `prefix`, or an earlier result would be taken for this
// script's.
std::string LayerApp::eval_until_title(platform::gtk::GtkWindow& window, const std::string& script,
                                       const std::string& prefix) {
  if (!window.eval(script))
    return "";
  std::string title;
  wait_for([&] {
    title = window.page_title();
    return title.starts_with(prefix);
  });
  // After a time-out `title` still holds the last title seen, so the prefix is checked again.
  return title.starts_with(prefix) ? title : "";
}

}  // namespace layer_test
