#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "event_loop.h"
#include "page_bridge.h"
#include "platform/image.h"
#include "platform/window.h"

namespace platform::gtk {

class GtkWindow;

// The application's side of a window's events: it asks the app-wide listeners and gives their
// decision on a close request. Called on the loop thread.
using WindowEventSink = std::function<CloseDecision(GtkWindow& window, const WindowEvent& event)>;

// What every web view of the application shares.
struct WebViewSetup {
  WebKitWebContext* context = nullptr;
  // Scripts of the page's own world, top frame only, at document start, in this order.
  std::vector<std::string> top_frame_scripts;
  // The relay of the shell's isolated world (see PageBridge).
  std::string bridge_relay_script;
  PageCallSink on_page_call;
};

// A GTK toplevel holding one WebKit web view. The public methods may be called from any
// thread (see platform::Window); everything else runs on the loop thread. The widgets belong
// to GTK's list of toplevels: this object destroys the toplevel when it goes, and forgets its
// pointers when GTK destroys it first (a closed window answers every call with an error).
class GtkWindow final : public Window, public std::enable_shared_from_this<GtkWindow> {
 public:
  // Loop thread only.
  [[nodiscard]] static Result<std::shared_ptr<GtkWindow>> create(
      WindowOptions options, const WebViewSetup& setup, const std::optional<RgbaImage>& icon,
      std::shared_ptr<EventLoop> loop, WindowEventSink sink);
  ~GtkWindow() override;

  const std::string& label() const override { return label_; }

  Result<PhysicalPosition> outer_position() override;
  Result<PhysicalSize> outer_size() override;
  Result<PhysicalSize> inner_size() override;
  Result<double> scale_factor() override;
  Result<std::optional<Monitor>> current_monitor() override;
  Result<bool> is_minimized() override;
  Result<bool> is_maximized() override;
  Result<bool> is_fullscreen() override;
  Result<bool> is_visible() override;
  Result<bool> is_always_on_top() override;

  Result<void> set_position(PhysicalPosition position) override;
  Result<void> show() override;
  Result<void> hide() override;
  Result<void> set_focus() override;
  Result<void> maximize() override;
  Result<void> unmaximize() override;
  Result<void> minimize() override;
  Result<void> set_always_on_top(bool on) override;
  Result<void> set_content_protected(bool on) override;
  Result<void> eval(std::string script) override;

  HandlerId add_event_handler(WindowEventHandler handler) override;

  // Loop thread only: what the web view reports of its page.
  std::string page_title() const;
  bool page_loaded() const;

 private:
  GtkWindow(std::string label, std::shared_ptr<EventLoop> loop, WindowEventSink sink);

  // Runs a query on the loop thread against a window that is still open.
  template <typename T>
  Result<T> query(std::move_only_function<Result<T>(GtkWindow&)> body);
  // Runs a request on the loop thread; from another thread it is posted and not waited for.
  Result<void> request(std::move_only_function<Result<void>(GtkWindow&)> body);

  void build(const WindowOptions& options, const WebViewSetup& setup,
             const std::optional<RgbaImage>& icon);
  void wait_until_mapped();
  int scale() const;
  PhysicalPosition read_outer_position() const;
  // Where the last move sent the window while the window manager has not confirmed it yet.
  std::optional<PhysicalPosition> unconfirmed_move();
  CloseDecision emit(const WindowEvent& event);
  void forget_widgets();

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);
  void take_above_from_window_manager();
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static void on_scale_factor(GObject*, GParamSpec*, gpointer self);
  static GtkWidget* on_create_web_view(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer);

  std::string label_;
  std::shared_ptr<EventLoop> loop_;
  WindowEventSink sink_;

  // Loop thread only.
  ::GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<PageBridge> bridge_;
  // What was asked for, until the window manager says otherwise (the user may change it in
  // the frame's menu); while a request of ours is on its way, the manager's older word waits.
  bool always_on_top_ = false;
  bool above_request_pending_ = false;
  std::optional<PhysicalPosition> last_position_;
  std::optional<PhysicalSize> last_inner_size_;
  // A move that the window manager has not carried out yet: until it has, the window reports
  // the place it was asked to go to, so that a move followed by a read gives the new place.
  std::optional<PhysicalPosition> pending_position_;
  std::chrono::steady_clock::time_point pending_since_;
  std::optional<PhysicalPosition> position_before_hide_;
  // The frame's width around the inner area, kept from the last time the window was mapped.
  int frame_left_ = 0, frame_right_ = 0, frame_top_ = 0, frame_bottom_ = 0;

  std::mutex handlers_mutex_;
  std::vector<std::pair<HandlerId, WindowEventHandler>> handlers_;
  HandlerId next_handler_id_ = 1;
};

}  // namespace platform::gtk
