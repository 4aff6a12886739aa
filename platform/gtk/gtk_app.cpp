/*
 * Ties the application's windows, tray icons and page calls to GTK's main loop. Page calls enter
 * through the callback in the web view setup and pass the authority, the service check and the
 * bounded JSON parse before a service or the application's command handler gets them. Window
 * events come back through deliver, which asks the listeners and drops destroyed windows from the
 * table. That table is guarded by a mutex, while tray icons and the exit code belong to the loop
 * thread. Callbacks hold the application weakly, so none of them keeps it alive.
 */
#include "gtk_app.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "end_process_on_failure.h"
#include "page_scripts.h"
#include "platform/curl_http_client.h"
#include "platform/json_bounded.h"
#include "platform/refusals.h"
#include "png_decoder.h"

namespace platform::gtk {
namespace {

// The prefix alone decides the route: "plugin:store" would go to the services, "save_note" to the
// application's own handler.
bool is_service_command(std::string_view key) {
  return key.starts_with("plugin:");
}

// The web view's data (cookies among it, so that a login outlives the run, as in a browser)
// lives in the application's own data folder; its cache in the user's cache folder.
GObjectPtr<WebKitWebContext> make_web_context(const std::string& identifier) {
  GObjectPtr<WebKitWebContext> context;
  if (auto folder = xdg_data_folder(identifier)) {
    std::filesystem::path data = *folder / "webview";
    std::filesystem::path cache = std::filesystem::path(g_get_user_cache_dir()) / identifier;
    auto manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    // WebKit keeps cookies in memory only until a storage file is named.
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager.get()),
        (data / "cookies.sqlite").c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    context = GObjectPtr<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(manager.get()));
  } else {
    // Without a data folder WebKit's default data manager is used, and no cookie file is set.
    context = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new());
  }
  // A single-site client needs no page cache across many sites: the smallest memory model.
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

}  // namespace

// Members are initialised in the order the header declares them. `context` has been moved from by
// then, so service_commands_ and web_context_ read context_, which must stay declared before them.
// The web view setup is not filled here, because weak_from_this is still empty inside a
// constructor.
GtkApp::GtkApp(const AppBuilder& builder, ShellContext context, Parts parts)
    : context_(std::move(context)),
      services_(builder.services()),
      command_handler_(builder.command_handler()),
      window_listeners_(builder.window_listeners()),
      service_commands_(services_, context_.product_name, context_.version, context_.identifier),
      loop_(std::move(parts.loop)),
      runtime_(std::move(parts.runtime)),
      store_(std::move(parts.store)),
      session_bus_(std::move(parts.session_bus)),
      notifications_(std::move(parts.notifications)),
      url_opener_(std::move(parts.url_opener)),
      web_context_(make_web_context(context_.identifier)) {}

Result<std::shared_ptr<GtkApp>> GtkApp::create(const AppBuilder& builder, ShellContext context,
                                               Parts parts) {
  // The accessors dereference these pointers unchecked, so a null part is refused before an
  // application exists.
  if (!parts.loop || !parts.runtime || !parts.store || !parts.notifications || !parts.url_opener ||
      !parts.session_bus) {
    return fail("the application is missing one of its parts");
  }
  std::shared_ptr<GtkApp> app(new GtkApp(builder, std::move(context), std::move(parts)));
  // The setup is stored in the application itself; a shared pointer in its callback would form a
  // cycle and the application would never be destroyed.
  std::weak_ptr<GtkApp> weak = app;
  app->web_view_setup_ = WebViewSetup{
      .context = app->web_context_.get(),
      .top_frame_scripts = shell_page_scripts(app->services_),
      .bridge_relay_script = std::string(bridge_relay_script()),
      .on_page_call =
          [weak](IncomingPageCall call) {
            if (auto self = weak.lock())
              self->route(std::move(call));
          },
  };
  return app;
}

GtkApp::~GtkApp() = default;

Result<std::shared_ptr<HttpClient>> GtkApp::http_client_create(HttpClientOptions options) {
  return curl_http_client_create(std::move(options));
}

std::shared_ptr<Window> GtkApp::window_get(std::string_view label) {
  // The returned pointer is a copy that shares ownership, so the window outlives the lock even if
  // it is destroyed and erased meanwhile.
  std::lock_guard lock(windows_mutex_);
  auto found = windows_.find(label);
  if (found == windows_.end())
    return nullptr;
  return found->second;
}

Result<std::shared_ptr<Window>> GtkApp::window_create(WindowOptions options) {
  if (!loop_->is_loop_thread())
    return fail("windows can only be created on the event loop");
  {
    // The lock ends before GtkWindow::create, which may run the main loop while it waits for the
    // map. Listeners called from there may use window_get, which takes this same non-recursive
    // mutex and would deadlock.
    std::lock_guard lock(windows_mutex_);
    if (windows_.contains(options.label)) {
      return fail("a window labelled \"" + options.label + "\" already exists");
    }
  }
  // A copy, so the initialization script reaches this window only; being last in the list, it is
  // added after the shell's scripts.
  WebViewSetup setup = web_view_setup_;
  setup.top_frame_scripts.push_back(std::move(options.initialization_script));
  std::weak_ptr<GtkApp> weak = shared_from_this();
  // Copied because `options` is moved into create before the table needs the label.
  std::string label = options.label;
  auto window =
      GtkWindow::create(std::move(options), setup, context_.default_window_icon, loop_,
                        [weak](GtkWindow& window, const WindowEvent& event) {
                          auto self = weak.lock();
                          // With the application gone nobody can object, so the window may close.
                          return self ? self->deliver(window, event) : CloseDecision::close;
                        });
  if (!window)
    return std::unexpected(window.error());
  {
    std::lock_guard lock(windows_mutex_);
    windows_.emplace(label, *window);
  }
  return std::shared_ptr<Window>(*window);
}

// Every listener hears the event, even after one has objected, and a single objection wins: close,
// keep_open, close gives keep_open. GtkWindow uses the answer only for a close request.
CloseDecision GtkApp::deliver(GtkWindow& window, const WindowEvent& event) {
  CloseDecision decision = CloseDecision::close;
  for (const auto& listener : window_listeners_) {
    if (listener(*this, window, event) == CloseDecision::keep_open) {
      decision = CloseDecision::keep_open;
    }
  }
  // Erased after the listeners have run, so they can still find the window by its label.
  // GtkWindow::emit holds a reference of its own, so dropping the table's one does not delete the
  // window under its caller.
  if (event.kind == WindowEventKind::destroyed) {
    std::lock_guard lock(windows_mutex_);
    windows_.erase(window.label());
  }
  return decision;
}

void GtkApp::route(IncomingPageCall call) {
  // Without an authority nothing is admitted.
  auto admission =
      context_.authority ? context_.authority->check(call.command, call.origin) : std::nullopt;
  if (!admission) {
    call.respond(std::unexpected(refusal_not_allowed(call.command)));
    return;
  }
  // Kept as a flag because the command is moved out of `call` before the final choice of route.
  const bool service = is_service_command(call.command);
  // Judged before the arguments are read: a call that would only be refused costs no parsing.
  if (service && !service_commands_.supports(call.command)) {
    call.respond(std::unexpected(refusal_not_supported(call.command)));
    return;
  }
  // The size limit applies to the raw text, and a failure is answered while call.command is still
  // intact for the message.
  auto arguments = json_parse_bounded(call.arguments_json, {.max_bytes = max_page_call_bytes});
  if (!arguments) {
    call.respond(
        std::unexpected("Invalid arguments of " + call.command + ": " + arguments.error().message));
    return;
  }
  AdmittedPageCall admitted{.command = std::move(call.command),
                            .arguments = std::move(*arguments),
                            .origin = std::move(call.origin),
                            .respond = std::move(call.respond)};
  if (service) {
    // Only services receive the admission; an application command has no further use for it once
    // the check above has passed.
    service_commands_.handle(*this, std::move(admitted), *admission);
    return;
  }
  route_app_command(std::move(admitted));
}

void GtkApp::route_app_command(AdmittedPageCall call) {
  // The original moves into the PageCall, but a rejection still has to name the command.
  std::string command = call.command;
  PageCall page_call(std::move(call.command), std::move(call.arguments),
                     std::move(call.origin.window_label), weak_from_this(),
                     std::move(call.respond));
  // The handler's return value says whether it took the call; with no handler set, every command
  // is rejected as not found.
  bool taken = command_handler_ && command_handler_(page_call);
  if (!taken)
    std::move(page_call).reject(refusal_not_found(command));
}

Result<RgbaImage> GtkApp::image_decode_png(std::span<const std::uint8_t> png) {
  return decode_png(png);
}

Result<MenuItem> GtkApp::menu_check_item_create(std::string text, Enabled enabled,
                                                Checked checked) {
  return menu_factory_.check_item_create(std::move(text), enabled, checked);
}

Result<MenuItem> GtkApp::menu_item_create(std::string text, Enabled enabled) {
  return menu_factory_.item_create(std::move(text), enabled);
}

Result<Menu> GtkApp::menu_create(std::vector<MenuItem> items) {
  return menu_factory_.menu_create(std::move(items));
}

Result<void> GtkApp::menu_item_set_checked(std::string_view id, Checked checked) {
  if (!loop_->is_loop_thread())
    return fail("menu items can only be changed on the event loop");
  bool found = false;
  for (const auto& icon : tray_icons_) {
    // set_checked stands on the left so that it runs for each icon. With `found ||` first, a
    // second tray menu holding the same id would be skipped and keep its old mark.
    found = icon->set_checked(id, checked) || found;
  }
  if (!found)
    return fail("no tray menu has the check item \"" + std::string(id) + "\"");
  return {};
}

Result<void> GtkApp::tray_icon_create(TrayIconOptions options) {
  if (!loop_->is_loop_thread())
    return fail("tray icons can only be created on the event loop");
  std::weak_ptr<GtkApp> weak = shared_from_this();
  auto icon = TrayIcon::create(
      TrayIcon::Options{
          .id = context_.identifier,
          .icon = std::move(options.icon),
          .menu = std::move(options.menu),
          .tooltip = std::move(options.tooltip),
          .on_menu_event =
              [weak, handler = std::move(options.on_menu_event)](const MenuEvent& event) {
                // The locked pointer keeps the application alive until the handler returns.
                auto self = weak.lock();
                if (self && handler)
                  end_process_on_failure([&] { handler(*self, event); });
              },
          .on_icon_event =
              [weak, handler = std::move(options.on_icon_event)](const TrayEvent& event) {
                auto self = weak.lock();
                if (self && handler)
                  end_process_on_failure([&] { handler(*self, event); });
              },
      },
      session_bus_);
  if (!icon)
    return std::unexpected(icon.error());
  // The application owns the icon from here on; a failed creation adds nothing.
  tray_icons_.push_back(std::move(*icon));
  return {};
}

Json GtkApp::service_settings(std::string_view service) const {
  // Only the updater reads settings of its own; a service the application was not built
  // with has none.
  if (service != "updater" || std::ranges::find(services_, Service::updater) == services_.end())
    return nullptr;
  // An updater that is built in but has no entry also gives null, so a caller cannot tell the two
  // cases apart.
  const auto found = context_.plugin_settings.find(service);
  return found == context_.plugin_settings.end() ? Json(nullptr) : *found;
}

Result<void> GtkApp::installer_launch(const InstallerLaunch& launch) {
  return fail("Cannot start the installer \"" + launch.file.string() +
              "\": Windows installers cannot be started on this platform");
}

void GtkApp::prepare_for_exit() {
  // exit does not do this itself, so the caller has to come here first.
  store_->save_all();
}

void GtkApp::exit(int code) {
  // The loop thread is the one to end the loop; from a worker the request is posted.
  if (!loop_->is_loop_thread()) {
    // The posted call enters exit again on the loop thread and takes the other branch; if the
    // application has gone by then, nothing happens.
    loop_->post([weak = weak_from_this(), code] {
      if (auto self = weak.lock())
        self->exit(code);
    });
    return;
  }
  // Stored before the loop is told to quit, so the code is in place when gtk_main returns. A later
  // request overwrites an earlier one.
  exit_code_ = code;
  gtk_main_quit();
}

}  // namespace platform::gtk
