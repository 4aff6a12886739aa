/*
 * Stands in for the application in memory: windows, clients, menus, the tray icon and installer
 * launches are recorded and answered from state that the caller sets. Many calls look in failures_
 * before doing their work; fail() fills it and succeed() clears it. Events go the other way: the
 * choose_ and fire_ methods copy handlers out under mutex_ and call them once it is released, so a
 * handler may call back into the app. Stores go through a StoreService whose data folder is a
 * temporary one or cannot be determined.
 */
#include "platform/fake/fake_app.h"

#include <stdlib.h>

#include <cmath>
#include <system_error>

#include "platform/menu_choice.h"

namespace platform::fake {
namespace {

// mkdtemp replaces the X characters in the buffer it is given, so pattern then holds the created
// folder's real name. A failure comes back as an empty path, which the constructor and destructor
// read as no folder.
std::filesystem::path make_temporary_folder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "velmor-fake-app-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    return {};
  return pattern;
}

// The caller passes at least four bytes. Each is widened before the shift, since a byte of 0x80 or
// more shifted by 24 as a signed int would reach the sign bit. The bytes 00 00 01 00 give 256.
std::uint32_t big_endian_u32(std::span<const std::uint8_t> bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
         std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

// Rounds to the nearest pixel, halves away from zero: 801 logical at a scale of 1.5 is 1201.5 and
// becomes 1202.
std::uint32_t to_physical(double logical, double scale_factor) {
  return static_cast<std::uint32_t>(std::lround(logical * scale_factor));
}

}  // namespace

std::shared_ptr<FakeApp> FakeApp::create(DataFolder data_folder) {
  return std::shared_ptr<FakeApp>(new FakeApp(data_folder));
}

FakeApp::FakeApp(DataFolder data_folder)
    : clock_(std::make_shared<VirtualClock>()), runtime_(Runtime::create(clock_)) {
  // This failing resolver stays unless a temporary folder was asked for and could be made.
  StoreService::DataFolderResolver resolver = [] {
    return Result<std::filesystem::path>(platform::fail("the data folder cannot be determined"));
  };
  if (data_folder == DataFolder::temporary) {
    data_folder_ = make_temporary_folder();
    if (!data_folder_.empty())
      resolver = [folder = data_folder_, fails = settings_open_fails_] {
        // The flag is read at each call, so fail() and succeed() for settings_open still have an
        // effect after construction.
        if (*fails)
          return Result<std::filesystem::path>(platform::fail("the data folder is gone"));
        return Result<std::filesystem::path>(folder);
      };
  }
  store_service_ = StoreService::create(runtime_, std::move(resolver),
                                        [log = store_change_log_](const StoreChange& change) {
                                          std::lock_guard lock(log->mutex);
                                          log->changes.push_back(change);
                                        });
}

FakeApp::~FakeApp() {
  if (data_folder_.empty())
    return;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(data_folder_, ignored);
}

// The caller holds mutex_. A failure is not used up by being reported: it is given again until
// succeed() erases it.
Result<void> FakeApp::failure_of(AppOperation operation) const {
  const auto failure = failures_.find(operation);
  if (failure != failures_.end())
    return platform::fail(failure->second);
  return {};
}

std::shared_ptr<Window> FakeApp::window_get(std::string_view label) {
  return fake_window(label);
}

Result<std::shared_ptr<Window>> FakeApp::window_create(WindowOptions options) {
  std::lock_guard lock(mutex_);
  // Recorded before the checks, so window_create_calls() also lists calls that were refused.
  window_create_calls_.push_back(options);
  if (auto failed = failure_of(AppOperation::window_create); !failed)
    return std::unexpected(failed.error());
  if (windows_.contains(options.label))
    return platform::fail("a window labelled \"" + options.label + "\" already exists");

  // Starts from the state that set_new_window_state() left, then lets the options override size,
  // visibility and always-on-top. At a scale factor of 1.5, an 800 by 600 logical size becomes
  // 1200 by 900 physical.
  FakeWindowState state = new_window_state_;
  state.inner_size = {to_physical(options.inner_size.width, state.scale_factor),
                      to_physical(options.inner_size.height, state.scale_factor)};
  state.visible = options.visible == Visible::yes;
  state.always_on_top = options.always_on_top == AlwaysOnTop::yes;
  // Copied first, because options is moved into the window before the map needs its key.
  std::string label = options.label;
  auto window = std::make_shared<FakeWindow>(std::move(options), std::move(state));
  windows_.emplace(std::move(label), window);
  return window;
}

Result<std::shared_ptr<HttpClient>> FakeApp::http_client_create(HttpClientOptions options) {
  {
    std::lock_guard lock(mutex_);
    if (auto failed = failure_of(AppOperation::http_client_create); !failed)
      return std::unexpected(failed.error());
  }
  return http_.make_client(std::move(options));
}

// Reads the header and decodes no pixels: the image gets the size the PNG claims, with all bytes
// zero. The signature takes bytes 0 to 7, the chunk length 8 to 11, its type 12 to 15, the width
// 16 to 19 and the height 20 to 23, hence the minimum of 24, which is checked first to keep the
// comparisons in bounds.
Result<RgbaImage> FakeApp::image_decode_png(std::span<const std::uint8_t> png) {
  {
    std::lock_guard lock(mutex_);
    if (auto failed = failure_of(AppOperation::image_decode_png); !failed)
      return std::unexpected(failed.error());
  }
  static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  static constexpr std::uint8_t header_type[] = {'I', 'H', 'D', 'R'};
  // Signature, then the header chunk: length, type, width, height.
  if (png.size() < 24 || !std::equal(std::begin(signature), std::end(signature), png.begin()) ||
      !std::equal(std::begin(header_type), std::end(header_type), png.begin() + 12))
    return platform::fail("not a PNG image");
  RgbaImage image;
  image.width = big_endian_u32(png.subspan(16, 4));
  image.height = big_endian_u32(png.subspan(20, 4));
  // The upper limit keeps the pixel buffer at 16384 * 16384 * 4 bytes, 1 GiB, at most.
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384)
    return platform::fail("PNG image of unsupported size");
  image.pixels.assign(std::size_t{image.width} * image.height * 4, 0);
  return image;
}

Result<MenuItem> FakeApp::menu_check_item_create(std::string text, Enabled enabled,
                                                 Checked checked) {
  std::lock_guard lock(mutex_);
  if (auto failed = failure_of(AppOperation::menu_check_item_create); !failed)
    return std::unexpected(failed.error());
  auto item = menu_factory_.check_item_create(std::move(text), enabled, checked);
  if (item)
    created_menu_items_.push_back(*item);
  return item;
}

Result<MenuItem> FakeApp::menu_item_create(std::string text, Enabled enabled) {
  std::lock_guard lock(mutex_);
  if (auto failed = failure_of(AppOperation::menu_item_create); !failed)
    return std::unexpected(failed.error());
  auto item = menu_factory_.item_create(std::move(text), enabled);
  if (item)
    created_menu_items_.push_back(*item);
  return item;
}

Result<Menu> FakeApp::menu_create(std::vector<MenuItem> items) {
  std::lock_guard lock(mutex_);
  if (auto failed = failure_of(AppOperation::menu_create); !failed)
    return std::unexpected(failed.error());
  auto menu = menu_factory_.menu_create(std::move(items));
  // Keeps the latest menu only, unlike the items, which accumulate.
  if (menu)
    created_menu_ = *menu;
  return menu;
}

// Changes the menu held by the tray icon, so it fails until tray_icon_create has succeeded.
Result<void> FakeApp::menu_item_set_checked(std::string_view id, Checked checked) {
  std::lock_guard lock(mutex_);
  if (!tray_icon_ || !platform::set_menu_item_checked(tray_icon_->menu, id, checked))
    return platform::fail("no tray menu has the check item \"" + std::string(id) + "\"");
  return {};
}

Result<void> FakeApp::tray_icon_create(TrayIconOptions options) {
  std::lock_guard lock(mutex_);
  if (auto failed = failure_of(AppOperation::tray_icon_create); !failed)
    return failed;
  if (tray_icon_)
    return platform::fail("the application has a tray icon already");
  tray_icon_ = std::move(options);
  return {};
}

// Does not end the process, so the caller can go on to read exit_code(). Saving waits until mutex_
// is free, so whatever it runs may take that lock.
void FakeApp::exit(int code) {
  {
    std::lock_guard lock(mutex_);
    exit_code_ = code;
  }
  store_service_->save_all();
}

Json FakeApp::service_settings(std::string_view service) const {
  std::lock_guard lock(mutex_);
  const auto found = service_settings_.find(service);
  return found == service_settings_.end() ? Json(nullptr) : found->second;
}

Result<void> FakeApp::installer_launch(const InstallerLaunch& launch) {
  std::lock_guard lock(mutex_);
  installer_launches_.push_back(launch);
  return installer_launch_result_;
}

void FakeApp::prepare_for_exit() {
  {
    std::lock_guard lock(mutex_);
    ++prepare_for_exit_calls_;
  }
  store_service_->save_all();
}

void FakeApp::set_service_settings(std::string service, Json settings) {
  std::lock_guard lock(mutex_);
  service_settings_[std::move(service)] = std::move(settings);
}

void FakeApp::set_installer_launch_result(Result<void> result) {
  std::lock_guard lock(mutex_);
  installer_launch_result_ = std::move(result);
}

std::vector<InstallerLaunch> FakeApp::installer_launches() const {
  std::lock_guard lock(mutex_);
  return installer_launches_;
}

int FakeApp::prepare_for_exit_calls() const {
  std::lock_guard lock(mutex_);
  return prepare_for_exit_calls_;
}

std::shared_ptr<FakeWindow> FakeApp::fake_window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  const auto window = windows_.find(label);
  if (window == windows_.end())
    return nullptr;
  return window->second;
}

void FakeApp::set_new_window_state(FakeWindowState state) {
  std::lock_guard lock(mutex_);
  new_window_state_ = std::move(state);
}

std::vector<WindowOptions> FakeApp::window_create_calls() const {
  std::lock_guard lock(mutex_);
  return window_create_calls_;
}

// The resolver does not read failures_, so settings_open needs the flag as well; the resolver's
// error has its own text and not this message. A second call for the same operation replaces the
// message.
void FakeApp::fail(AppOperation operation, std::string message) {
  std::lock_guard lock(mutex_);
  failures_[operation] = std::move(message);
  if (operation == AppOperation::settings_open)
    *settings_open_fails_ = true;
}

void FakeApp::succeed(AppOperation operation) {
  std::lock_guard lock(mutex_);
  failures_.erase(operation);
  if (operation == AppOperation::settings_open)
    *settings_open_fails_ = false;
}

std::vector<MenuItem> FakeApp::created_menu_items() const {
  std::lock_guard lock(mutex_);
  return created_menu_items_;
}

std::optional<Menu> FakeApp::created_menu() const {
  std::lock_guard lock(mutex_);
  return created_menu_;
}

std::optional<TrayIconOptions> FakeApp::tray_icon() const {
  std::lock_guard lock(mutex_);
  return tray_icon_;
}

// True means that the menu accepted the choice, even when the tray icon has no handler to hear of
// it.
bool FakeApp::choose_menu_item(std::string_view id) {
  std::function<void(App&, const MenuEvent&)> handler;
  std::optional<MenuEvent> event;
  {
    std::lock_guard lock(mutex_);
    if (!tray_icon_)
      return false;
    event = platform::choose_menu_item(tray_icon_->menu, id);
    if (!event)
      return false;
    handler = tray_icon_->on_menu_event;
  }
  if (handler)
    handler(*this, *event);
  return true;
}

bool FakeApp::fire_tray_event(const TrayEvent& event) {
  std::function<void(App&, const TrayEvent&)> handler;
  {
    std::lock_guard lock(mutex_);
    if (!tray_icon_)
      return false;
    handler = tray_icon_->on_icon_event;
  }
  if (handler)
    handler(*this, event);
  return true;
}

void FakeApp::add_window_listener(AppWindowListener listener) {
  std::lock_guard lock(mutex_);
  window_listeners_.push_back(std::move(listener));
}

// The window's own handlers run first, then the application-wide listeners. Each listener is
// called even after one has answered keep_open, and a single keep_open outweighs the other
// answers. Only a close request that no listener vetoes closes the window; the destroyed event
// then goes to the window's own handlers and not to the listeners.
CloseDecision FakeApp::fire_window_event(const std::shared_ptr<FakeWindow>& window,
                                         const WindowEvent& event) {
  window->fire(event);
  std::vector<AppWindowListener> listeners;
  {
    std::lock_guard lock(mutex_);
    listeners = window_listeners_;
  }
  CloseDecision decision = CloseDecision::close;
  for (const auto& listener : listeners) {
    if (listener(*this, *window, event) == CloseDecision::keep_open)
      decision = CloseDecision::keep_open;
  }
  if (event.kind != WindowEventKind::close_requested || decision == CloseDecision::keep_open)
    return decision;
  {
    std::lock_guard lock(mutex_);
    // Removed before the destroyed event, so a handler that looks up the label finds nothing and
    // can create a new window under it.
    windows_.erase(window->label());
  }
  window->fire({.kind = WindowEventKind::destroyed});
  return decision;
}

std::optional<int> FakeApp::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

std::vector<StoreChange> FakeApp::store_changes() const {
  std::lock_guard lock(store_change_log_->mutex);
  return store_change_log_->changes;
}

}  // namespace platform::fake
