#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.h"
#include "platform/fake/fake_http.h"
#include "platform/fake/fake_notifications.h"
#include "platform/fake/fake_url_opener.h"
#include "platform/fake/fake_window.h"
#include "platform/fake/virtual_clock.h"
#include "platform/menu_factory.h"
#include "platform/shell.h"

namespace platform::fake {

enum class DataFolder {
  // A fresh folder under the system's temporary folder, removed with the application.
  temporary,
  // The data folder cannot be determined: every store_open fails.
  unresolvable,
};

// The application's own operations that a test can make fail.
enum class AppOperation {
  window_create,
  image_decode_png,
  menu_check_item_create,
  menu_item_create,
  menu_create,
  tray_icon_create,
  http_client_create,
  // Every settings-store open fails while set, as when the data folder cannot be found.
  settings_open,
};

// An in-memory application for unit tests: windows by label, the real settings store on a
// runtime that runs on a virtual clock, and recorded notifications, opened addresses, menu
// items, tray icon and exit. The test's thread stands in for the event-loop thread.
class FakeApp final : public App, public std::enable_shared_from_this<FakeApp> {
 public:
  [[nodiscard]] static std::shared_ptr<FakeApp> create(
      DataFolder data_folder = DataFolder::temporary);
  FakeApp(const FakeApp&) = delete;
  FakeApp& operator=(const FakeApp&) = delete;
  ~FakeApp() override;

  std::shared_ptr<Window> window_get(std::string_view label) override;
  Result<std::shared_ptr<Window>> window_create(WindowOptions options) override;
  StoreService& settings() override { return *store_service_; }
  Runtime& runtime() override { return *runtime_; }
  Notifications& notifications() override { return notifications_; }
  UrlOpener& url_opener() override { return url_opener_; }
  // A client of fake_http(), recorded there.
  Result<std::shared_ptr<HttpClient>> http_client_create(HttpClientOptions options) override;
  // Reads the size from the PNG header; the pixels are left transparent black.
  Result<RgbaImage> image_decode_png(std::span<const std::uint8_t> png) override;
  Result<MenuItem> menu_check_item_create(std::string text, Enabled enabled,
                                          Checked checked) override;
  Result<MenuItem> menu_item_create(std::string text, Enabled enabled) override;
  Result<Menu> menu_create(std::vector<MenuItem> items) override;
  Result<void> menu_item_set_checked(std::string_view id, Checked checked) override;
  Result<void> tray_icon_create(TrayIconOptions options) override;
  Json service_settings(std::string_view service) const override;
  // Recorded; answers what set_installer_launch_result() says (success at first).
  Result<void> installer_launch(const InstallerLaunch& launch) override;
  // Counted; the stores are written once more.
  void prepare_for_exit() override;
  // Recorded; the stores are written once more, as when a real event loop ends.
  void exit(int code) override;
  std::shared_ptr<App> shared() override { return shared_from_this(); }

  // --- For tests.

  VirtualClock& clock() { return *clock_; }
  // Empty when the data folder is unresolvable.
  const std::filesystem::path& data_folder() const { return data_folder_; }

  std::shared_ptr<FakeWindow> fake_window(std::string_view label) const;
  // What every window starts as before its options (size, visibility, always on top) apply.
  void set_new_window_state(FakeWindowState state);
  // Every window_create call, failed or not, with its options.
  std::vector<WindowOptions> window_create_calls() const;

  // From now on the operation fails with `message`.
  void fail(AppOperation operation, std::string message = "operation failed");
  void succeed(AppOperation operation);

  FakeNotifications& fake_notifications() { return notifications_; }
  FakeUrlOpener& fake_url_opener() { return url_opener_; }
  FakeHttp& fake_http() { return http_; }

  std::vector<MenuItem> created_menu_items() const;
  std::optional<Menu> created_menu() const;
  // The icon made by tray_icon_create, with its menu as the user sees it now.
  std::optional<TrayIconOptions> tray_icon() const;
  // What the tray layer does when the user chooses an item: a check item flips its own mark,
  // then the menu handler runs. False without a tray icon or without that item in its menu.
  bool choose_menu_item(std::string_view id);
  // Calls the icon handler. False without a tray icon.
  bool fire_tray_event(const TrayEvent& event);

  // Listeners of every window's events, as an application builder registers them.
  void add_window_listener(AppWindowListener listener);
  // What the shell does with a window event: the window's own handlers, then the
  // application's listeners. A close request that no listener keeps open destroys the
  // window: it fires `destroyed` and is gone from window_get.
  CloseDecision fire_window_event(const std::shared_ptr<FakeWindow>& window,
                                  const WindowEvent& event);

  std::optional<int> exit_code() const;

  void set_service_settings(std::string service, Json settings);
  void set_installer_launch_result(Result<void> result);
  std::vector<InstallerLaunch> installer_launches() const;
  int prepare_for_exit_calls() const;
  std::vector<StoreChange> store_changes() const;

 private:
  explicit FakeApp(DataFolder data_folder);
  // Must hold `mutex_`.
  Result<void> failure_of(AppOperation operation) const;

  std::shared_ptr<VirtualClock> clock_;
  std::shared_ptr<Runtime> runtime_;
  std::filesystem::path data_folder_;
  std::shared_ptr<StoreService> store_service_;
  FakeNotifications notifications_;
  FakeUrlOpener url_opener_;
  FakeHttp http_;
  // Read by the store service's data-folder resolver on whichever thread opens a store.
  std::shared_ptr<std::atomic<bool>> settings_open_fails_ = std::make_shared<std::atomic<bool>>();

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<FakeWindow>, std::less<>> windows_;
  FakeWindowState new_window_state_;
  std::vector<WindowOptions> window_create_calls_;
  std::map<AppOperation, std::string> failures_;
  MenuFactory menu_factory_;
  std::vector<MenuItem> created_menu_items_;
  std::optional<Menu> created_menu_;
  std::optional<TrayIconOptions> tray_icon_;
  std::vector<AppWindowListener> window_listeners_;
  std::optional<int> exit_code_;
  std::map<std::string, Json, std::less<>> service_settings_;
  Result<void> installer_launch_result_;
  std::vector<InstallerLaunch> installer_launches_;
  int prepare_for_exit_calls_ = 0;

  struct StoreChangeLog {
    std::mutex mutex;
    std::vector<StoreChange> changes;
  };
  // Shared with the store service's listener, which runs on whichever thread sets a value.
  std::shared_ptr<StoreChangeLog> store_change_log_ = std::make_shared<StoreChangeLog>();
};

}  // namespace platform::fake
