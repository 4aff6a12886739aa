#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "event_loop.h"
#include "gobject_ptr.h"
#include "gtk_window.h"
#include "platform/access_authority.h"
#include "platform/app.h"
#include "platform/menu_factory.h"
#include "platform/shell.h"
#include "service_commands.h"
#include "session_bus.h"
#include "tray_icon.h"

namespace platform::gtk {

// The running application on GTK. Created and ended on the loop thread; the methods that
// platform::App allows on any thread take the lock that guards the window table or marshal
// themselves.
class GtkApp final : public App, public std::enable_shared_from_this<GtkApp> {
 public:
  struct Parts {
    std::shared_ptr<EventLoop> loop;
    std::shared_ptr<Runtime> runtime;
    std::shared_ptr<StoreService> store;
    std::unique_ptr<Notifications> notifications;
    std::unique_ptr<UrlOpener> url_opener;
    std::shared_ptr<SessionBus> session_bus;
  };

  [[nodiscard]] static Result<std::shared_ptr<GtkApp>> create(const AppBuilder& builder,
                                                              ShellContext context, Parts parts);
  ~GtkApp() override;

  std::shared_ptr<Window> window_get(std::string_view label) override;
  Result<std::shared_ptr<Window>> window_create(WindowOptions options) override;

  StoreService& settings() override { return *store_; }
  Runtime& runtime() override { return *runtime_; }
  Notifications& notifications() override { return *notifications_; }
  UrlOpener& url_opener() override { return *url_opener_; }
  // A libcurl client with a thread of its own (platform/core).
  Result<std::shared_ptr<HttpClient>> http_client_create(HttpClientOptions options) override;

  Result<RgbaImage> image_decode_png(std::span<const std::uint8_t> png) override;
  Result<MenuItem> menu_check_item_create(std::string text, Enabled enabled,
                                          Checked checked) override;
  Result<MenuItem> menu_item_create(std::string text, Enabled enabled) override;
  Result<Menu> menu_create(std::vector<MenuItem> items) override;
  Result<void> menu_item_set_checked(std::string_view id, Checked checked) override;
  Result<void> tray_icon_create(TrayIconOptions options) override;

  Json service_settings(std::string_view service) const override;
  // A Windows installer cannot be started here: this always fails.
  Result<void> installer_launch(const InstallerLaunch& launch) override;
  void prepare_for_exit() override;
  void exit(int code) override;
  std::shared_ptr<App> shared() override { return shared_from_this(); }

  // The code of the exit request that ended the loop (0 when none was given).
  int exit_code() const { return exit_code_; }

 private:
  GtkApp(const AppBuilder& builder, ShellContext context, Parts parts);

  CloseDecision deliver(GtkWindow& window, const WindowEvent& event);
  void route(IncomingPageCall call);
  void route_app_command(AdmittedPageCall call);

  ShellContext context_;
  std::vector<Service> services_;
  CommandHandler command_handler_;
  std::vector<AppWindowListener> window_listeners_;
  ServiceCommands service_commands_;

  std::shared_ptr<EventLoop> loop_;
  std::shared_ptr<Runtime> runtime_;
  std::shared_ptr<StoreService> store_;
  std::shared_ptr<SessionBus> session_bus_;
  std::unique_ptr<Notifications> notifications_;
  std::unique_ptr<UrlOpener> url_opener_;
  MenuFactory menu_factory_;

  // Declared before web_view_setup_, whose context is a raw pointer, and before windows_, so it is
  // destroyed after both.
  GObjectPtr<WebKitWebContext> web_context_;
  WebViewSetup web_view_setup_;

  // Not recursive: GtkWindow::create may iterate the main loop while waiting for the map, so a
  // callback that locks this again would deadlock if it were held across creation.
  std::mutex windows_mutex_;
  // The transparent std::less<> lets a string_view label be looked up without building a string.
  std::map<std::string, std::shared_ptr<GtkWindow>, std::less<>> windows_;
  // Loop thread only.
  std::vector<std::unique_ptr<TrayIcon>> tray_icons_;
  int exit_code_ = 0;
};

}  // namespace platform::gtk
