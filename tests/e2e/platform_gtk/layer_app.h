#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gtk_app.h"
#include "gtk_window.h"
#include "platform/json.h"

namespace layer_test {

// The hosts of the sandbox's stand-in service.
std::string service_host();
std::string other_host();
std::string service_url(const std::string& path);

// A command call that reached the application's handler.
struct RecordedCall {
  std::string command;
  platform::Json arguments;
  std::string window_label;
};

// One application on the real backend for the whole test program, built like the client's:
// the real runtime, settings store, notifications and URL opener, and an access authority
// that grants the command "record" (and the URL opener) to https pages of the service host
// in the window "main". The handler answers "record" with {"recorded": <its arguments>}.
class LayerApp {
 public:
  static LayerApp& get();

  platform::gtk::GtkApp& app() { return *app_; }
  const std::vector<RecordedCall>& calls() const { return calls_; }
  void clear_calls() { calls_.clear(); }
  // What the next close request of any window is answered with.
  platform::CloseDecision close_decision = platform::CloseDecision::keep_open;
  std::vector<platform::WindowEventKind> app_events;
  // The title of the window that `open` made last.
  std::string last_window_title;

  // A new visible window on `url`, with a title unique to this test program.
  std::shared_ptr<platform::gtk::GtkWindow> open(const std::string& label, const std::string& url,
                                                 std::string initialization_script = "",
                                                 platform::LogicalSize inner_size = {380, 700});
  // Closes every window that `open` made, through the window manager as a user would, and
  // waits until they are gone; false on time-out.
  bool close_all();
  // Waits until the window's page has finished loading; false on time-out.
  bool wait_loaded(platform::gtk::GtkWindow& window);
  // Runs `script` in the page and waits until the page title starts with `prefix`; gives the
  // title (empty on time-out).
  std::string eval_until_title(platform::gtk::GtkWindow& window, const std::string& script,
                               const std::string& prefix);

 private:
  LayerApp();
  std::shared_ptr<platform::gtk::GtkApp> app_;
  std::vector<RecordedCall> calls_;
  int windows_made_ = 0;
  std::vector<std::pair<std::string, std::string>> open_windows_;  // label, title
};

}  // namespace layer_test
