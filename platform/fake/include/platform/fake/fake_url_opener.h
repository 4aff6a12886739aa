#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/url_opener.h"

namespace platform::fake {

// Records every address handed to the default handler, opened or failed. Any thread.
class FakeUrlOpener final : public UrlOpener {
 public:
  // Answers inside the call.
  void open_external(std::string url, Done done) override {
    Result<void> outcome;
    {
      std::lock_guard lock(mutex_);
      opened_.push_back(std::move(url));
      if (failure_)
        outcome = fail(*failure_);
    }
    done(std::move(outcome));
  }

  std::vector<std::string> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  // Every later open fails with the message; std::nullopt heals it.
  void fail_with(std::optional<std::string> message) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
  std::optional<std::string> failure_;
};

}  // namespace platform::fake
