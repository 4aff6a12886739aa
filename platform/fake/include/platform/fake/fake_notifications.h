#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/notifications.h"

namespace platform::fake {

struct ShownNotification {
  std::string title;
  std::string body;
  friend bool operator==(const ShownNotification&, const ShownNotification&) = default;
};

// Records every notification asked for, shown or failed. Any thread.
class FakeNotifications final : public Notifications {
 public:
  // Answers inside the call, unless answers are held.
  void show(std::string title, std::string body, Done done) override {
    Result<void> outcome;
    {
      std::lock_guard lock(mutex_);
      shown_.push_back({std::move(title), std::move(body)});
      if (hold_answers_) {
        held_.push_back(std::move(done));
        return;
      }
      if (failure_)
        outcome = fail(*failure_);
    }
    done(std::move(outcome));
  }

  std::vector<ShownNotification> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  // Every later show fails with the message; std::nullopt heals it.
  void fail_with(std::optional<std::string> message) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
  }
  // While on, every later show keeps its `done` uncalled, as a service that has not answered
  // yet; take_held() hands them to the test, which may call or drop them.
  void hold_answers(bool on) {
    std::lock_guard lock(mutex_);
    hold_answers_ = on;
  }
  std::vector<Done> take_held() {
    std::lock_guard lock(mutex_);
    return std::exchange(held_, {});
  }

 private:
  mutable std::mutex mutex_;
  std::vector<ShownNotification> shown_;
  std::optional<std::string> failure_;
  bool hold_answers_ = false;
  std::vector<Done> held_;
};

}  // namespace platform::fake
