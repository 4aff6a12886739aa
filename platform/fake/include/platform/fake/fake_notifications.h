#pragma once

#include <mutex>
#include <optional>
#include <string>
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
  // Answers inside the call.
  void show(std::string title, std::string body, Done done) override {
    Result<void> outcome;
    {
      std::lock_guard lock(mutex_);
      shown_.push_back({std::move(title), std::move(body)});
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

 private:
  mutable std::mutex mutex_;
  std::vector<ShownNotification> shown_;
  std::optional<std::string> failure_;
};

}  // namespace platform::fake
