#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "platform/fake/fake_app.h"
#include "platform/json.h"

namespace shell::testing {

// Options of a bare window labelled "main", for tests that do without setup_app.
inline platform::WindowOptions main_window_options() {
  platform::WindowOptions options;
  options.label = "main";
  return options;
}

// A fake application with its settings file on disk, as the client would find it.
class ShellTestApp {
 public:
  explicit ShellTestApp(platform::fake::DataFolder folder = platform::fake::DataFolder::temporary)
      : app(platform::fake::FakeApp::create(folder)) {
    // setup_app starts the push poller too, which would store its token beside the window's
    // settings that these tests read whole; it has tests of its own. Without an HTTP client
    // it ends before it takes a token.
    app->fail(platform::fake::AppOperation::http_client_create);
  }
  ShellTestApp(const ShellTestApp&) = delete;
  ShellTestApp& operator=(const ShellTestApp&) = delete;
  // Lets every waiting save run, so that no task outlives the test asleep.
  ~ShellTestApp() { app->clock().advance(std::chrono::seconds(10)); }

  std::filesystem::path settings_path() const { return app->data_folder() / "settings.json"; }

  void write_settings(const std::string& text) const { std::ofstream(settings_path()) << text; }

  // The file's object, or none while there is no file.
  std::optional<platform::Json> saved_settings() const {
    std::ifstream file(settings_path());
    if (!file)
      return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return platform::Json::parse(text.str());
  }

  // How often a key was set in the store.
  std::size_t times_set(const std::string& key) const {
    std::size_t count = 0;
    for (const auto& change : app->store_changes())
      count += change.key == key ? 1 : 0;
    return count;
  }

  std::shared_ptr<platform::fake::FakeApp> app;
};

}  // namespace shell::testing
