#include "gtk_window.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>

#include "end_process_on_failure.h"
#include "net_wm_state.h"

namespace platform::gtk {
namespace {

// GTK's own cast macros name the C type `GtkWindow`, which this namespace shadows.
::GtkWindow* as_gtk_window(GtkWidget* widget) {
  return reinterpret_cast<::GtkWindow*>(widget);
}

// A bound for a window manager that never maps or frames the window; a busy one may take
// seconds, and placing the window before its frame is known puts it off by the frame.
constexpr auto map_patience = std::chrono::seconds(10);
// How long a requested move may stay unconfirmed before the window's own report wins again
// (the window manager may place the window elsewhere than asked).
constexpr auto move_confirmation_patience = std::chrono::milliseconds(500);

// A size larger than the screen gives a window as large as the screen, as on other desktops;
// a plain conversion would wrap a huge size round to a negative one ("no size" to GTK), and
// a buffer for a window far larger than the screen could exhaust memory.
int window_dimension(double logical_pixels, int largest) {
  if (!(logical_pixels > 0))
    return 0;
  return static_cast<int>(std::lround(std::min(logical_pixels, static_cast<double>(largest))));
}

GdkRectangle largest_window_area() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{0, 0, 32767, 32767};  // X11's own limit, when no monitor is known
  if (monitor)
    gdk_monitor_get_geometry(monitor, &area);
  return area;
}

bool has_frame_extents(GdkWindow* window) {
  GdkAtom type = GDK_NONE;
  gint format = 0;
  gint length = 0;
  guchar* data = nullptr;
  const bool present = gdk_property_get(window, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"),
                                        gdk_atom_intern_static_string("CARDINAL"), 0, 4, FALSE,
                                        &type, &format, &length, &data) &&
                       length > 0;
  g_free(data);
  return present;
}

Error closed_error() {
  return Error{"the window has been closed"};
}

GdkPixbuf* pixbuf_of(const RgbaImage& image) {
  GBytes* bytes = g_bytes_new(image.pixels.data(), image.pixels.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                static_cast<int>(image.height), static_cast<int>(image.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace

GtkWindow::GtkWindow(std::string label, std::shared_ptr<EventLoop> loop, WindowEventSink sink)
    : label_(std::move(label)), loop_(std::move(loop)), sink_(std::move(sink)) {}

Result<std::shared_ptr<GtkWindow>> GtkWindow::create(WindowOptions options,
                                                     const WebViewSetup& setup,
                                                     const std::optional<RgbaImage>& icon,
                                                     std::shared_ptr<EventLoop> loop,
                                                     WindowEventSink sink) {
  if (!loop->is_loop_thread())
    return fail("windows can only be created on the event loop");
  if (!setup.context)
    return fail("the web view context is missing");
  std::shared_ptr<GtkWindow> window(new GtkWindow(options.label, std::move(loop), std::move(sink)));
  window->build(options, setup, icon);
  return window;
}

void GtkWindow::build(const WindowOptions& options, const WebViewSetup& setup,
                      const std::optional<RgbaImage>& icon) {
  GtkWidget* toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window_ = as_gtk_window(toplevel);
  gtk_window_set_title(window_, options.title.c_str());
  gtk_window_set_decorated(window_, options.decorated == Decorated::yes);
  const GdkRectangle screen = largest_window_area();
  gtk_window_set_default_size(window_, window_dimension(options.inner_size.width, screen.width),
                              window_dimension(options.inner_size.height, screen.height));
  GdkGeometry hints{};
  hints.min_width = window_dimension(options.min_inner_size.width, screen.width);
  hints.min_height = window_dimension(options.min_inner_size.height, screen.height);
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  always_on_top_ = options.always_on_top == AlwaysOnTop::yes;
  gtk_window_set_keep_above(window_, always_on_top_);
  if (icon && icon->width > 0 &&
      icon->pixels.size() == std::size_t{icon->width} * icon->height * 4) {
    GdkPixbuf* pixbuf = pixbuf_of(*icon);
    gtk_window_set_icon(window_, pixbuf);
    g_object_unref(pixbuf);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const auto& source : setup.top_frame_scripts) {
    if (source.empty())
      continue;
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  WebKitUserScript* relay = webkit_user_script_new_for_world(
      setup.bridge_relay_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, PageBridge::script_world, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, relay);
  webkit_user_script_unref(relay);

  // The web view takes its own reference to the content manager; ours goes at the end.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", setup.context,
                                       "user-content-manager", content, nullptr));
  // The service's pages are documents, not 3D scenes: compositing them in software keeps the
  // web process about 80 MiB smaller and starts no slower.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view_),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  bridge_ = std::make_unique<PageBridge>(view_, content, label_, loop_, setup.on_page_call);
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(toplevel), GTK_WIDGET(view_));

  g_signal_connect(view_, "create", G_CALLBACK(on_create_web_view), nullptr);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(toplevel, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(toplevel, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(toplevel, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(toplevel, "realize", G_CALLBACK(on_realize), this);
  g_signal_connect(toplevel, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(toplevel, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(toplevel, "notify::scale-factor", G_CALLBACK(on_scale_factor), this);

  webkit_web_view_load_uri(view_, options.url.c_str());
  gtk_widget_show(GTK_WIDGET(view_));
  if (options.visible == Visible::yes) {
    gtk_widget_show(toplevel);
    wait_until_mapped();
  }
}

// The frame that the window manager puts around the window is only known once it has mapped
// the window; until then the outer size would be the inner size. Callers place a new window by
// its outer size right after creating it, so creation waits (bounded) for the map, and for the
// frame when the window manager announces frames at all.
void GtkWindow::wait_until_mapped() {
  bool timed_out = false;
  guint deadline = g_timeout_add(
      std::chrono::duration_cast<std::chrono::milliseconds>(map_patience).count(),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out);
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
  const bool frames_announced =
      GDK_IS_X11_SCREEN(screen) && gdk_x11_screen_supports_net_wm_hint(
                                       screen, gdk_atom_intern_static_string("_NET_FRAME_EXTENTS"));
  auto framed = [this, frames_announced] {
    if (!window_ || !gtk_widget_get_mapped(GTK_WIDGET(window_)))
      return false;
    if (!gtk_window_get_decorated(window_) || !frames_announced)
      return true;
    // The frame extents arrive as a property right after the map (all zero for a window
    // manager that draws no frame).
    return has_frame_extents(gtk_widget_get_window(GTK_WIDGET(window_)));
  };
  // Each iteration blocks until the X server, the window manager or the deadline has something
  // for the loop.
  while (window_ && !framed() && !timed_out)
    g_main_context_iteration(nullptr, TRUE);
  if (!timed_out)
    g_source_remove(deadline);
}

GtkWindow::~GtkWindow() {
  if (!window_)
    return;
  GtkWidget* toplevel = GTK_WIDGET(window_);
  g_signal_handlers_disconnect_by_data(toplevel, this);
  if (loop_->is_loop_thread()) {
    bridge_.reset();
    gtk_widget_destroy(toplevel);
    return;
  }
  // The last holder was a worker thread: the widgets still belong to the loop thread.
  loop_->post([toplevel, bridge = std::shared_ptr<PageBridge>(std::move(bridge_))]() mutable {
    bridge.reset();
    gtk_widget_destroy(toplevel);
  });
}

void GtkWindow::forget_widgets() {
  bridge_.reset();
  window_ = nullptr;
  view_ = nullptr;
}

template <typename T>
Result<T> GtkWindow::query(std::move_only_function<Result<T>(GtkWindow&)> body) {
  return loop_->call<T>([weak = weak_from_this(), body = std::move(body)]() mutable -> Result<T> {
    auto self = weak.lock();
    if (!self || !self->window_)
      return std::unexpected(closed_error());
    return body(*self);
  });
}

Result<void> GtkWindow::request(std::move_only_function<Result<void>(GtkWindow&)> body) {
  if (loop_->is_loop_thread()) {
    if (!window_)
      return std::unexpected(closed_error());
    return body(*this);
  }
  loop_->post([weak = weak_from_this(), body = std::move(body)]() mutable {
    auto self = weak.lock();
    if (self && self->window_)
      (void)body(*self);
  });
  return {};
}

int GtkWindow::scale() const {
  return gtk_widget_get_scale_factor(GTK_WIDGET(window_));
}

PhysicalPosition GtkWindow::read_outer_position() const {
  // With the default (north-west) gravity GTK reports the frame's top-left corner.
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);
  return {x * scale(), y * scale()};
}

std::optional<PhysicalPosition> GtkWindow::unconfirmed_move() {
  if (pending_position_ &&
      std::chrono::steady_clock::now() - pending_since_ >= move_confirmation_patience) {
    pending_position_.reset();
  }
  return pending_position_;
}

Result<PhysicalPosition> GtkWindow::outer_position() {
  return query<PhysicalPosition>([](GtkWindow& self) -> Result<PhysicalPosition> {
    // GTK forgets the place of a window it unmaps and reports (0, 0); a hidden window is
    // where it will come back.
    if (!gtk_widget_get_visible(GTK_WIDGET(self.window_)) && self.position_before_hide_)
      return *self.position_before_hide_;
    return self.unconfirmed_move().value_or(self.read_outer_position());
  });
}

Result<PhysicalSize> GtkWindow::outer_size() {
  return query<PhysicalSize>([](GtkWindow& self) -> Result<PhysicalSize> {
    int scale = self.scale();
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(self.window_));
    if (gdk_window && gtk_widget_get_mapped(GTK_WIDGET(self.window_))) {
      GdkRectangle frame{};
      gdk_window_get_frame_extents(gdk_window, &frame);
      return PhysicalSize{static_cast<std::uint32_t>(frame.width * scale),
                          static_cast<std::uint32_t>(frame.height * scale)};
    }
    int width = 0, height = 0;
    gtk_window_get_size(self.window_, &width, &height);
    return PhysicalSize{
        static_cast<std::uint32_t>((width + self.frame_left_ + self.frame_right_) * scale),
        static_cast<std::uint32_t>((height + self.frame_top_ + self.frame_bottom_) * scale)};
  });
}

Result<PhysicalSize> GtkWindow::inner_size() {
  return query<PhysicalSize>([](GtkWindow& self) -> Result<PhysicalSize> {
    int width = 0, height = 0;
    gtk_window_get_size(self.window_, &width, &height);
    return PhysicalSize{static_cast<std::uint32_t>(width * self.scale()),
                        static_cast<std::uint32_t>(height * self.scale())};
  });
}

Result<double> GtkWindow::scale_factor() {
  return query<double>([](GtkWindow& self) -> Result<double> { return self.scale(); });
}

Result<std::optional<Monitor>> GtkWindow::current_monitor() {
  return query<std::optional<Monitor>>([](GtkWindow& self) -> Result<std::optional<Monitor>> {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(self.window_));
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(self.window_));
    GdkMonitor* monitor = nullptr;
    if (auto moved_to = self.unconfirmed_move()) {
      // The X server still has the window where it was before the move: ask by the place the
      // window was sent to, or a move to another monitor would be judged by the old one.
      int scale = self.scale();
      int width = 0, height = 0;
      gtk_window_get_size(self.window_, &width, &height);
      monitor = gdk_display_get_monitor_at_point(display, moved_to->x / scale + width / 2,
                                                 moved_to->y / scale + height / 2);
    } else if (gdk_window && gtk_widget_get_mapped(GTK_WIDGET(self.window_))) {
      // The monitor with the largest part of the window, or the nearest one.
      monitor = gdk_display_get_monitor_at_window(display, gdk_window);
    } else if (self.position_before_hide_) {
      // GTK forgets the place of an unmapped window; a hidden one is where it comes back.
      int scale = self.scale();
      monitor = gdk_display_get_monitor_at_point(display, self.position_before_hide_->x / scale,
                                                 self.position_before_hide_->y / scale);
    } else {
      int x = 0, y = 0;
      gtk_window_get_position(self.window_, &x, &y);
      monitor = gdk_display_get_monitor_at_point(display, x, y);
    }
    if (!monitor)
      return std::optional<Monitor>();
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    int scale = gdk_monitor_get_scale_factor(monitor);
    return std::optional<Monitor>(Monitor{
        .work_area = WorkArea{.position = {area.x * scale, area.y * scale},
                              .size = {static_cast<std::uint32_t>(area.width * scale),
                                       static_cast<std::uint32_t>(area.height * scale)}},
        .scale_factor = static_cast<double>(scale),
    });
  });
}

namespace {
Result<bool> has_state(::GtkWindow* window, GdkWindowState state) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk_window)
    return false;
  return (gdk_window_get_state(gdk_window) & state) != 0;
}
}  // namespace

Result<bool> GtkWindow::is_minimized() {
  return query<bool>(
      [](GtkWindow& self) { return has_state(self.window_, GDK_WINDOW_STATE_ICONIFIED); });
}

Result<bool> GtkWindow::is_maximized() {
  return query<bool>(
      [](GtkWindow& self) { return has_state(self.window_, GDK_WINDOW_STATE_MAXIMIZED); });
}

Result<bool> GtkWindow::is_fullscreen() {
  return query<bool>(
      [](GtkWindow& self) { return has_state(self.window_, GDK_WINDOW_STATE_FULLSCREEN); });
}

Result<bool> GtkWindow::is_visible() {
  return query<bool>([](GtkWindow& self) -> Result<bool> {
    return gtk_widget_get_visible(GTK_WIDGET(self.window_)) != FALSE;
  });
}

Result<bool> GtkWindow::is_always_on_top() {
  return query<bool>([](GtkWindow& self) -> Result<bool> { return self.always_on_top_; });
}

Result<void> GtkWindow::set_position(PhysicalPosition position) {
  return request([position](GtkWindow& self) -> Result<void> {
    int scale = self.scale();
    gtk_window_move(self.window_, position.x / scale, position.y / scale);
    self.pending_position_ = position;
    self.pending_since_ = std::chrono::steady_clock::now();
    if (self.position_before_hide_)
      self.position_before_hide_ = position;
    return {};
  });
}

Result<void> GtkWindow::show() {
  return request([](GtkWindow& self) -> Result<void> {
    if (gtk_widget_get_visible(GTK_WIDGET(self.window_)))
      return {};
    // The window manager places a window that comes back like a new one; put it where it was.
    if (self.position_before_hide_) {
      PhysicalPosition position = *std::exchange(self.position_before_hide_, std::nullopt);
      gtk_window_move(self.window_, position.x / self.scale(), position.y / self.scale());
      self.pending_position_ = position;
      self.pending_since_ = std::chrono::steady_clock::now();
    }
    gtk_widget_show(GTK_WIDGET(self.window_));
    return {};
  });
}

Result<void> GtkWindow::hide() {
  return request([](GtkWindow& self) -> Result<void> {
    if (!gtk_widget_get_visible(GTK_WIDGET(self.window_)))
      return {};
    self.position_before_hide_ = self.unconfirmed_move().value_or(self.read_outer_position());
    gtk_widget_hide(GTK_WIDGET(self.window_));
    return {};
  });
}

Result<void> GtkWindow::set_focus() {
  return request([](GtkWindow& self) -> Result<void> {
    gtk_window_present(self.window_);
    return {};
  });
}

Result<void> GtkWindow::maximize() {
  return request([](GtkWindow& self) -> Result<void> {
    gtk_window_maximize(self.window_);
    return {};
  });
}

Result<void> GtkWindow::unmaximize() {
  return request([](GtkWindow& self) -> Result<void> {
    gtk_window_unmaximize(self.window_);
    return {};
  });
}

Result<void> GtkWindow::minimize() {
  return request([](GtkWindow& self) -> Result<void> {
    gtk_window_iconify(self.window_);
    return {};
  });
}

Result<void> GtkWindow::set_always_on_top(bool on) {
  return request([on](GtkWindow& self) -> Result<void> {
    self.always_on_top_ = on;
    // A request for the state that the window manager shows already changes nothing there,
    // so no word of the manager would ever confirm it; waiting for one would ignore the
    // manager's next change.
    std::optional<bool> shown;
    if (gtk_widget_get_mapped(GTK_WIDGET(self.window_)))
      shown = net_wm_state_above(gtk_widget_get_window(GTK_WIDGET(self.window_)));
    self.above_request_pending_ = shown != on;
    gtk_window_set_keep_above(self.window_, on);
    return {};
  });
}

Result<void> GtkWindow::set_content_protected(bool) {
  return fail("screen-capture protection is not available on X11");
}

Result<void> GtkWindow::eval(std::string script) {
  return request([script = std::move(script)](GtkWindow& self) -> Result<void> {
    webkit_web_view_evaluate_javascript(self.view_, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return {};
  });
}

HandlerId GtkWindow::add_event_handler(WindowEventHandler handler) {
  std::lock_guard lock(handlers_mutex_);
  HandlerId id = next_handler_id_++;
  handlers_.emplace_back(id, std::move(handler));
  return id;
}

std::string GtkWindow::page_title() const {
  const char* title = view_ ? webkit_web_view_get_title(view_) : nullptr;
  return title ? title : "";
}

bool GtkWindow::page_loaded() const {
  return view_ && !webkit_web_view_is_loading(view_);
}

CloseDecision GtkWindow::emit(const WindowEvent& event) {
  // Keeps this window alive while handlers run: one of them may drop the last other reference.
  auto keep_alive = shared_from_this();
  std::vector<WindowEventHandler> handlers;
  {
    std::lock_guard lock(handlers_mutex_);
    for (const auto& [id, handler] : handlers_)
      handlers.push_back(handler);
  }
  return end_process_on_failure([&] {
    for (const auto& handler : handlers)
      handler(event);
    return sink_ ? sink_(*this, event) : CloseDecision::close;
  });
}

gboolean GtkWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto decision =
      static_cast<GtkWindow*>(self)->emit(WindowEvent{.kind = WindowEventKind::close_requested});
  return decision == CloseDecision::keep_open ? TRUE : FALSE;
}

void GtkWindow::on_destroy(GtkWidget* widget, gpointer data) {
  auto& self = *static_cast<GtkWindow*>(data);
  g_signal_handlers_disconnect_by_data(widget, data);
  self.forget_widgets();
  (void)self.emit(WindowEvent{.kind = WindowEventKind::destroyed});
}

gboolean GtkWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto& self = *static_cast<GtkWindow*>(data);
  int scale = self.scale();
  PhysicalPosition position = self.read_outer_position();
  PhysicalSize size{static_cast<std::uint32_t>(event->width * scale),
                    static_cast<std::uint32_t>(event->height * scale)};
  if (self.pending_position_ && *self.pending_position_ == position) {
    self.pending_position_.reset();
  }
  if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(self.window_))) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk_window, &frame);
    int origin_x = 0, origin_y = 0;
    gdk_window_get_origin(gdk_window, &origin_x, &origin_y);
    self.frame_left_ = std::max(0, origin_x - frame.x);
    self.frame_top_ = std::max(0, origin_y - frame.y);
    self.frame_right_ = std::max(0, frame.width - event->width - self.frame_left_);
    self.frame_bottom_ = std::max(0, frame.height - event->height - self.frame_top_);
  }
  if (self.last_position_ != position) {
    self.last_position_ = position;
    (void)self.emit(WindowEvent{.kind = WindowEventKind::moved, .position = position});
  }
  if (self.window_ && self.last_inner_size_ != size) {
    self.last_inner_size_ = size;
    (void)self.emit(WindowEvent{.kind = WindowEventKind::resized, .size = size});
  }
  return FALSE;
}

void GtkWindow::on_realize(GtkWidget* widget, gpointer data) {
  std::weak_ptr<GtkWindow> weak = static_cast<GtkWindow*>(data)->weak_from_this();
  watch_net_wm_state(gtk_widget_get_window(widget), [weak] {
    if (auto self = weak.lock())
      self->take_above_from_window_manager();
  });
}

void GtkWindow::take_above_from_window_manager() {
  if (!window_ || !gtk_widget_get_mapped(GTK_WIDGET(window_)))
    return;
  auto above = net_wm_state_above(gtk_widget_get_window(GTK_WIDGET(window_)));
  if (!above)
    return;
  if (above_request_pending_) {
    if (*above != always_on_top_)
      return;
    above_request_pending_ = false;
  }
  if (always_on_top_ == *above)
    return;
  always_on_top_ = *above;
  (void)emit(WindowEvent{.kind = WindowEventKind::always_on_top_changed, .always_on_top = *above});
}

gboolean GtkWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  (void)static_cast<GtkWindow*>(data)->emit(
      WindowEvent{.kind = WindowEventKind::focus_changed, .focused = true});
  return FALSE;
}

gboolean GtkWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  (void)static_cast<GtkWindow*>(data)->emit(
      WindowEvent{.kind = WindowEventKind::focus_changed, .focused = false});
  return FALSE;
}

void GtkWindow::on_scale_factor(GObject*, GParamSpec*, gpointer data) {
  auto& self = *static_cast<GtkWindow*>(data);
  (void)self.emit(WindowEvent{.kind = WindowEventKind::scale_factor_changed,
                              .scale_factor = static_cast<double>(self.scale())});
}

gboolean GtkWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError* error,
                                   gpointer) {
  // An address the view cannot show (mailto:, tel:, ...) would otherwise replace the page
  // with the engine's error page; the page stays, as when a browser hands such an address on.
  return g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI);
}

// The web view never opens a window of its own: new-window requests that the bridge script
// did not catch (a middle click, a form with a target) end here and are refused.
GtkWidget* GtkWindow::on_create_web_view(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

}  // namespace platform::gtk
