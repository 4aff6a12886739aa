/*
 * Supplies the system's clocks and a timer for each task, whose sleep another thread can cut short
 * through abort.
 */
#include "real_clock.h"

#include <condition_variable>
#include <mutex>

namespace platform {
namespace {

class RealTaskTimer final : public TaskTimer {
 public:
  SleepOutcome sleep_until(TimePoint deadline) override {
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wake-ups and is tested before waiting, so an abort
    // that came earlier ends the sleep at once. The flag is never reset, so later sleeps end the
    // same way.
    const bool aborted = woken_.wait_until(lock, deadline, [this] { return aborted_; });
    return aborted ? SleepOutcome::aborted : SleepOutcome::elapsed;
  }

  void abort() override {
    {
      // Without the lock the flag could change between the sleeper's test and its wait, and the
      // notification would be lost.
      std::lock_guard lock(mutex_);
      aborted_ = true;
    }
    woken_.notify_all();
  }

  void finish() override {}

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool aborted_ = false;
};

}  // namespace

Clock::TimePoint RealClock::now() const {
  return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

std::chrono::system_clock::time_point RealClock::wall_now() const {
  return std::chrono::system_clock::now();
}

std::shared_ptr<TaskTimer> RealClock::start_task() {
  return std::make_shared<RealTaskTimer>();
}

}  // namespace platform
