#include "platform/fake/virtual_clock.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform::fake {

class VirtualTaskTimer;

// Everything the clock and its task timers share, under one lock. One condition variable
// serves tasks and waiting tests alike: there are few of either, so waking all is cheap.
struct VirtualClock::State {
  mutable std::mutex mutex;
  std::condition_variable changed;
  Clock::TimePoint now{std::chrono::hours(1)};
  std::chrono::system_clock::time_point wall{std::chrono::seconds(1'767'225'600)};
  std::vector<VirtualTaskTimer*> sleepers;
  std::size_t live = 0;
  std::size_t busy = 0;
  std::chrono::milliseconds settle_limit{10'000};

  // Must hold `mutex`.
  void wait_until_at_rest(std::unique_lock<std::mutex>& lock, const char* caller);
};

// Its fields are guarded by the shared state's lock. A sleeping timer is listed in
// `sleepers`; whoever wakes it takes it off the list and counts it busy again at that moment,
// so that no test can see the clock at rest between the wake-up and the task running.
class VirtualTaskTimer final : public TaskTimer {
 public:
  explicit VirtualTaskTimer(std::shared_ptr<VirtualClock::State> state)
      : state_(std::move(state)) {}

  void sleep_until(TimePoint deadline, Wake wake) override {
    std::unique_lock lock(state_->mutex);
    if (aborted_ || deadline <= state_->now) {
      lock.unlock();
      wake();
      return;
    }
    deadline_ = deadline;
    wake_ = std::move(wake);
    sleeping_ = true;
    state_->sleepers.push_back(this);
    --state_->busy;
    state_->changed.notify_all();
  }

  void abort() override {
    Wake wake;
    {
      std::lock_guard lock(state_->mutex);
      aborted_ = true;
      if (sleeping_)
        wake = take_wake();
    }
    if (wake)
      wake();
  }

  void finish() override {
    Wake dropped;  // goes after the lock: what it holds may take the lock again
    std::lock_guard lock(state_->mutex);
    --state_->live;
    if (sleeping_) {
      // Ended while asleep (its runtime went): it was at rest, so it leaves the busy count
      // as it is.
      sleeping_ = false;
      std::erase(state_->sleepers, this);
      dropped = std::move(wake_);
    } else {
      --state_->busy;
    }
    state_->changed.notify_all();
  }

  // Must hold the state's lock.
  TimePoint deadline() const { return deadline_; }
  // Must hold the state's lock; the caller calls the wake-up once it has let go of the lock.
  Wake take_wake() {
    sleeping_ = false;
    std::erase(state_->sleepers, this);
    ++state_->busy;
    state_->changed.notify_all();
    return std::move(wake_);
  }

 private:
  std::shared_ptr<VirtualClock::State> state_;
  TimePoint deadline_{};
  Wake wake_;
  bool sleeping_ = false;
  bool aborted_ = false;
};

void VirtualClock::State::wait_until_at_rest(std::unique_lock<std::mutex>& lock,
                                             const char* caller) {
  if (changed.wait_for(lock, settle_limit, [this] { return busy == 0; }))
    return;
  std::fprintf(stderr,
               "VirtualClock::%s: %zu of %zu task(s) still busy after %lld ms of real time; a "
               "task is blocked on something other than its sleep\n",
               caller, busy, live, static_cast<long long>(settle_limit.count()));
  std::fflush(stderr);
  std::abort();
}

VirtualClock::VirtualClock() : state_(std::make_shared<State>()) {}

Clock::TimePoint VirtualClock::now() const {
  std::lock_guard lock(state_->mutex);
  return state_->now;
}

std::chrono::system_clock::time_point VirtualClock::wall_now() const {
  std::lock_guard lock(state_->mutex);
  return state_->wall;
}

std::shared_ptr<TaskTimer> VirtualClock::start_task() {
  std::lock_guard lock(state_->mutex);
  ++state_->live;
  ++state_->busy;
  return std::make_shared<VirtualTaskTimer>(state_);
}

void VirtualClock::set_wall_now(std::chrono::system_clock::time_point time) {
  std::lock_guard lock(state_->mutex);
  state_->wall = time;
}

void VirtualClock::advance(Duration duration) {
  std::unique_lock lock(state_->mutex);
  const TimePoint target = state_->now + duration;
  auto move_to = [this](TimePoint instant) {
    state_->wall +=
        std::chrono::duration_cast<std::chrono::system_clock::duration>(instant - state_->now);
    state_->now = instant;
  };
  while (true) {
    state_->wait_until_at_rest(lock, "advance");
    auto earliest = std::ranges::min_element(
        state_->sleepers, {}, [](const VirtualTaskTimer* timer) { return timer->deadline(); });
    if (earliest == state_->sleepers.end() || (*earliest)->deadline() > target)
      break;
    move_to((*earliest)->deadline());
    // Copy first: waking a timer takes it off the list.
    const std::vector<VirtualTaskTimer*> sleepers = state_->sleepers;
    std::vector<TaskTimer::Wake> due;
    for (VirtualTaskTimer* timer : sleepers) {
      if (timer->deadline() <= state_->now)
        due.push_back(timer->take_wake());
    }
    // The woken tasks count as busy already, so the next wait for rest waits for them.
    lock.unlock();
    for (TaskTimer::Wake& wake : due)
      wake();
    due.clear();
    lock.lock();
  }
  if (target > state_->now)
    move_to(target);
}

void VirtualClock::settle() {
  std::unique_lock lock(state_->mutex);
  state_->wait_until_at_rest(lock, "settle");
}

std::size_t VirtualClock::live_tasks() const {
  std::lock_guard lock(state_->mutex);
  return state_->live;
}

std::size_t VirtualClock::sleeping_tasks() const {
  std::lock_guard lock(state_->mutex);
  return state_->sleepers.size();
}

std::chrono::milliseconds VirtualClock::settle_limit() const {
  std::lock_guard lock(state_->mutex);
  return state_->settle_limit;
}

void VirtualClock::set_settle_limit(std::chrono::milliseconds limit) {
  std::lock_guard lock(state_->mutex);
  state_->settle_limit = limit;
}

}  // namespace platform::fake
