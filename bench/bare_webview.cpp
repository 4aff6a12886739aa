// A bare WebKitGTK window: one GtkWindow holding one WebKitWebView on one address, with the
// engine's default settings unless an option asks for another. It is the yardstick for the
// client's start-up time and memory, so it must do nothing that a minimal embedder would not.
//
//   bench_bare_webview [--size=WxH] [--cache-model=viewer|browser|document-browser]
//                      [--compositing=never|on-demand|always] URL
//
// Prints "load-finished <CLOCK_MONOTONIC seconds>" on stdout when the first load finishes.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct Options {
  int width = 380;
  int height = 700;
  std::optional<WebKitCacheModel> cache_model;
  std::optional<WebKitHardwareAccelerationPolicy> compositing;
  std::string url;
};

double monotonic_seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::optional<WebKitCacheModel> cache_model_named(std::string_view name) {
  if (name == "viewer")
    return WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER;
  if (name == "browser")
    return WEBKIT_CACHE_MODEL_WEB_BROWSER;
  if (name == "document-browser")
    return WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER;
  return std::nullopt;
}

std::optional<WebKitHardwareAccelerationPolicy> compositing_named(std::string_view name) {
  if (name == "never")
    return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
  if (name == "always")
    return WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
  if (name == "on-demand")
    return WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
  return std::nullopt;
}

bool parse_size(std::string_view text, Options& options) {
  const auto cross = text.find('x');
  if (cross == std::string_view::npos)
    return false;
  options.width = std::atoi(std::string(text.substr(0, cross)).c_str());
  options.height = std::atoi(std::string(text.substr(cross + 1)).c_str());
  return options.width > 0 && options.height > 0;
}

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    bool valid = true;
    if (argument.starts_with("--size=")) {
      valid = parse_size(argument.substr(7), options);
    } else if (argument.starts_with("--cache-model=")) {
      options.cache_model = cache_model_named(argument.substr(14));
      valid = options.cache_model.has_value();
    } else if (argument.starts_with("--compositing=")) {
      options.compositing = compositing_named(argument.substr(14));
      valid = options.compositing.has_value();
    } else if (!argument.starts_with("--") && options.url.empty()) {
      options.url = argument;
    } else {
      valid = false;
    }
    if (!valid) {
      std::fprintf(stderr, "bench_bare_webview: bad argument: %s\n", argv[index]);
      return std::nullopt;
    }
  }
  if (options.url.empty()) {
    std::fprintf(stderr, "usage: bench_bare_webview [options] URL\n");
    return std::nullopt;
  }
  return options;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer first_load_seen) {
  if (event != WEBKIT_LOAD_FINISHED)
    return;
  auto* seen = static_cast<bool*>(first_load_seen);
  if (*seen)
    return;
  *seen = true;
  std::printf("load-finished %.6f\n", monotonic_seconds());
  std::fflush(stdout);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  std::fprintf(stderr, "bench_bare_webview: loading %s failed: %s\n", uri, error->message);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const auto options = parse_options(argc, argv);
  if (!options)
    return 2;

  if (options->cache_model)
    webkit_web_context_set_cache_model(webkit_web_context_get_default(), *options->cache_model);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), options->width, options->height);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new();
  if (options->compositing) {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), *options->compositing);
  }
  bool first_load_seen = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &first_load_seen);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), options->url.c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
