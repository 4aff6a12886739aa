#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/http.h"
#include "platform/image.h"
#include "platform/installer_launch.h"
#include "platform/json.h"
#include "platform/menu.h"
#include "platform/notifications.h"
#include "platform/runtime.h"
#include "platform/settings_store.h"
#include "platform/tray.h"
#include "platform/url_opener.h"
#include "platform/window.h"

namespace platform {

// The running application: its windows, services and runtime. Handlers receive it by
// reference; tasks keep a `std::shared_ptr<App>` of their own. Unless a method says
// otherwise it may be called from any thread.
class App {
 public:
  virtual ~App() = default;

  // The window with that label, or none.
  virtual std::shared_ptr<Window> window_get(std::string_view label) = 0;
  // Event-loop thread only.
  [[nodiscard]] virtual Result<std::shared_ptr<Window>> window_create(WindowOptions options) = 0;

  virtual StoreService& settings() = 0;
  virtual Runtime& runtime() = 0;
  virtual Notifications& notifications() = 0;
  virtual UrlOpener& url_opener() = 0;
  // A new HTTP client with connections of its own; fails when the HTTP layer cannot be set
  // up or the options are unusable.
  [[nodiscard]] virtual Result<std::shared_ptr<HttpClient>> http_client_create(
      HttpClientOptions options) = 0;

  [[nodiscard]] virtual Result<RgbaImage> image_decode_png(std::span<const std::uint8_t> png) = 0;
  // The menu layer gives each item a unique text id.
  [[nodiscard]] virtual Result<MenuItem> menu_check_item_create(std::string text, Enabled enabled,
                                                                Checked checked) = 0;
  [[nodiscard]] virtual Result<MenuItem> menu_item_create(std::string text, Enabled enabled) = 0;
  [[nodiscard]] virtual Result<Menu> menu_create(std::vector<MenuItem> items) = 0;
  // Event-loop thread only. Sets the mark of a check item of the tray icon's menu, as the
  // user sees it from now on; fails when no tray menu has a check item with that id.
  [[nodiscard]] virtual Result<void> menu_item_set_checked(std::string_view id,
                                                           Checked checked) = 0;
  // Event-loop thread only. The application keeps the icon and its handlers until it ends.
  [[nodiscard]] virtual Result<void> tray_icon_create(TrayIconOptions options) = 0;

  // What the application was configured with for a service (the built-in configuration's
  // entry under the service's name); null for a service that it was not built with.
  virtual Json service_settings(std::string_view service) const = 0;
  // Starts the installer; fails with the system's reason when it could not be started.
  [[nodiscard]] virtual Result<void> installer_launch(const InstallerLaunch& launch) = 0;
  // The shell's clean-up before the process ends by other means than `exit`: every settings
  // store is written once more. The application stays whole and runs on.
  virtual void prepare_for_exit() = 0;

  // Ends the event loop; the settings stores are written once more and the process ends
  // with the code.
  virtual void exit(int code) = 0;

  virtual std::shared_ptr<App> shared() = 0;
};

}  // namespace platform
