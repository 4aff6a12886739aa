#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/notifications.h"

namespace platform::gtk {

class MainContextThread;

// Desktop notifications through libnotify. libnotify keeps process-wide state and is not
// made for several threads, so every libnotify call runs on one thread of this object's
// own; `show` waits for that thread at most `reply_bound`, because libnotify's own D-Bus
// call waits up to 25 s for a daemon that does not answer. The destructor waits no longer
// than that bound either. One instance per process.
class LibnotifyNotifications final : public Notifications {
 public:
  static constexpr std::chrono::milliseconds default_reply_bound{5000};

  // `app_name` is the application name that every notification carries.
  [[nodiscard]] static Result<std::unique_ptr<LibnotifyNotifications>> create(
      const std::string& app_name, std::chrono::milliseconds reply_bound = default_reply_bound);
  ~LibnotifyNotifications() override;

  // Any thread, the event-loop thread too: the notification thread never waits for the
  // event loop. Waits for the outcome (at most the reply bound) and answers inside the call.
  void show(std::string title, std::string body, Done done) override {
    done(show_and_wait(title, body));
  }
  [[nodiscard]] Result<void> show_and_wait(const std::string& title, const std::string& body);

 private:
  LibnotifyNotifications(std::unique_ptr<MainContextThread> thread,
                         std::chrono::milliseconds reply_bound);

  std::unique_ptr<MainContextThread> thread_;
  std::chrono::milliseconds reply_bound_;
};

}  // namespace platform::gtk
