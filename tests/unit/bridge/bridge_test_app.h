#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/dispatch_command.h"
#include "platform/fake/fake_app.h"
#include "platform/json.h"
#include "platform/page_call.h"

namespace bridge::testing {

using Outcome = std::expected<platform::Json, std::string>;

// How a page's promise settled, as text that reads well in a failure: the JSON value that it
// resolved with, or "rejected: " and the error.
inline std::string settled(const Outcome& outcome) {
  return outcome ? outcome->dump() : "rejected: " + outcome.error();
}

// Every answer that the page's side of the calls received, with the thread it came on.
class Answers {
 public:
  struct Answer {
    Outcome outcome;
    std::thread::id thread;
  };

  void add(Outcome outcome) {
    std::lock_guard lock(mutex_);
    answers_.push_back({std::move(outcome), std::this_thread::get_id()});
  }
  std::vector<Answer> all() const {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Answer> answers_;
};

// A fake application and page calls of its window "main", as the shell hands them over
// once the access check has admitted them.
class BridgeTestApp {
 public:
  explicit BridgeTestApp(platform::fake::DataFolder folder = platform::fake::DataFolder::temporary)
      : app(platform::fake::FakeApp::create(folder)) {}
  BridgeTestApp(const BridgeTestApp&) = delete;
  BridgeTestApp& operator=(const BridgeTestApp&) = delete;
  // No task outlives the test: the settings store's automatic save among them.
  ~BridgeTestApp() { app->clock().advance(std::chrono::seconds(10)); }

  std::shared_ptr<platform::fake::FakeWindow> open_main_window() {
    platform::WindowOptions options;
    options.label = "main";
    EXPECT_TRUE(app->window_create(std::move(options)));
    return app->fake_window("main");
  }

  platform::PageCall call(std::string command, platform::Json arguments) {
    return call_of(std::weak_ptr<platform::App>(app), std::move(command), std::move(arguments));
  }

  platform::PageCall call_of(std::weak_ptr<platform::App> of, std::string command,
                             platform::Json arguments) {
    return platform::PageCall(
        std::move(command), std::move(arguments), "main", std::move(of),
        [answers = answers](Outcome outcome) { answers->add(std::move(outcome)); });
  }

  // What the shell does with an admitted call: hand it over, then reject it when it was not
  // taken. Gives what dispatch_command returned.
  bool deliver(std::string command, platform::Json arguments) {
    platform::PageCall page_call = call(std::move(command), std::move(arguments));
    return dispatch_command(page_call);
  }

  // Dispatches a `sync` call and lets its task run to the end; gives how the page's promise
  // settled.
  std::string sync(platform::Json arguments) {
    const std::size_t before = answers->all().size();
    EXPECT_TRUE(deliver("sync", std::move(arguments)));
    app->clock().settle();
    const auto all = answers->all();
    if (all.size() != before + 1) {
      ADD_FAILURE() << "the call got " << all.size() - before << " answers";
      return "no single answer";
    }
    return settled(all.back().outcome);
  }

  std::shared_ptr<platform::fake::FakeApp> app;
  std::shared_ptr<Answers> answers = std::make_shared<Answers>();
};

}  // namespace bridge::testing
