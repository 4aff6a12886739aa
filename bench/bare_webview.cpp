// A bare WebKitGTK window: one GtkWindow holding one WebKitWebView on one address, with the
// engine's default settings unless an option asks for another. It is the yardstick for the
// client's start-up time and memory, so it must do nothing that a minimal embedder would not.
//
//   bench_bare_webview [--size=WxH] [--cache-model=viewer|browser|document-browser]
//                      [--setting=NAME=VALUE]... URL
//
// --setting sets a property of the web view's WebKitSettings by its name, e.g.
// --setting=hardware-acceleration-policy=never or --setting=enable-webgl=false.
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
#include <utility>
#include <vector>

namespace {

// The defaults apply to whatever the command line leaves out. An empty cache_model makes main
// leave the engine's model alone. The settings keep their command-line order, so when a name is
// given twice the later value is applied last and stays.
struct Options {
  int width = 380;
  int height = 700;
  std::optional<WebKitCacheModel> cache_model;
  std::vector<std::pair<std::string, std::string>> settings;
  std::string url;
};

// The monotonic clock does not jump when the wall clock is set, so a harness that reads the same
// clock before launching can subtract the two. 12 s and 500000000 ns give 12.5.
double monotonic_seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// An unknown name gives nullopt, which parse_options reports as a bad argument.
std::optional<WebKitCacheModel> cache_model_named(std::string_view name) {
  if (name == "viewer")
    return WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER;
  if (name == "browser")
    return WEBKIT_CACHE_MODEL_WEB_BROWSER;
  if (name == "document-browser")
    return WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER;
  return std::nullopt;
}

// Converts the text to the property's own type; false when the property or the value is unknown.
bool set_setting(WebKitSettings* settings, const std::string& name, const std::string& text) {
  // The lookup comes first because g_object_set_property returns nothing: an unknown name would
  // only log a warning, and main could not stop.
  GParamSpec* property = g_object_class_find_property(G_OBJECT_GET_CLASS(settings), name.c_str());
  if (!property)
    return false;
  const GType type = G_PARAM_SPEC_VALUE_TYPE(property);
  // g_auto unsets the value on every return below, the early ones included.
  g_auto(GValue) value = G_VALUE_INIT;
  g_value_init(&value, type);
  if (type == G_TYPE_BOOLEAN) {
    if (text != "true" && text != "false")
      return false;
    g_value_set_boolean(&value, text == "true");
  } else if (G_TYPE_IS_ENUM(type)) {
    // Enum values are given by nick, such as "never", and resolving a nick needs the enum's class;
    // the reference taken here is dropped at the end of the branch.
    g_autoptr(GEnumClass) enum_class = static_cast<GEnumClass*>(g_type_class_ref(type));
    const GEnumValue* named = g_enum_get_value_by_nick(enum_class, text.c_str());
    if (!named)
      return false;
    g_value_set_enum(&value, named->value);
  } else if (type == G_TYPE_UINT) {
    g_value_set_uint(&value, static_cast<guint>(std::strtoul(text.c_str(), nullptr, 10)));
  } else if (type == G_TYPE_STRING) {
    g_value_set_string(&value, text.c_str());
  } else {
    return false;
  }
  g_object_set_property(G_OBJECT(settings), name.c_str(), &value);
  return true;
}

// "400x600" splits at index 3 into 400 and 600. Text without an 'x', or with a side that is not
// positive, is refused; "x600" fails because atoi gives 0 for the empty width.
bool parse_size(std::string_view text, Options& options) {
  const auto cross = text.find('x');
  if (cross == std::string_view::npos)
    return false;
  // A string_view piece has no terminating zero where it ends, so it is copied into a string for
  // atoi.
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
      // 7 is the length of "--size="; the 14 and 10 below are likewise the lengths of their
      // prefixes and must change with them.
      valid = parse_size(argument.substr(7), options);
    } else if (argument.starts_with("--cache-model=")) {
      options.cache_model = cache_model_named(argument.substr(14));
      valid = options.cache_model.has_value();
    } else if (argument.starts_with("--setting=")) {
      const auto assignment = argument.substr(10);
      // The first '=' separates name from value, so the value may contain more of them:
      // "enable-webgl=false" gives "enable-webgl" and "false".
      const auto equals = assignment.find('=');
      valid = equals != std::string_view::npos;
      if (valid)
        options.settings.emplace_back(assignment.substr(0, equals), assignment.substr(equals + 1));
    } else if (!argument.starts_with("--") && options.url.empty()) {
      // Only one address is taken; a second one falls through to the branch below and is refused.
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

// The user data points to main's flag, which keeps later loads in the same window from printing a
// second line.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer first_load_seen) {
  if (event != WEBKIT_LOAD_FINISHED)
    return;
  auto* seen = static_cast<bool*>(first_load_seen);
  if (*seen)
    return;
  *seen = true;
  std::printf("load-finished %.6f\n", monotonic_seconds());
  // Stdout into a pipe is buffered in blocks, and the process stays in gtk_main after this, so
  // without the flush a reader would not see the line until exit.
  std::fflush(stdout);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  std::fprintf(stderr, "bench_bare_webview: loading %s failed: %s\n", uri, error->message);
  // FALSE leaves the failure to WebKit's default handling.
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  // gtk_init takes the options GTK knows out of argv, so it must run before parse_options, which
  // refuses any option it does not know.
  gtk_init(&argc, &argv);
  const auto options = parse_options(argc, argv);
  if (!options)
    return 2;

  // A view made by webkit_web_view_new uses the default context, so the model is set there before
  // the view exists.
  if (options->cache_model)
    webkit_web_context_set_cache_model(webkit_web_context_get_default(), *options->cache_model);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), options->width, options->height);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new();
  // The settings object belongs to the view, so it is not released here, and changes to it act on
  // this view alone.
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  for (const auto& [name, value] : options->settings) {
    if (!set_setting(settings, name, value)) {
      std::fprintf(stderr, "bench_bare_webview: cannot set %s to %s\n", name.c_str(),
                   value.c_str());
      return 2;
    }
  }
  // The handler keeps this address; a local of main lives as long as gtk_main dispatches signals.
  bool first_load_seen = false;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &first_load_seen);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);

  // Loading starts after the settings are applied and the handlers connected, so the first load
  // runs with the requested settings and its events are seen.
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), options->url.c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
