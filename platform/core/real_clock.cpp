#include "real_clock.h"

#include <pthread.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

namespace {
class RealTaskTimer;
}

// The sleeping tasks by deadline, and the thread that wakes them. The thread holds this
// state too, so that it may outlive the clock by the moment it takes to see the stop.
struct RealClock::Timers {
  using Queue = std::multimap<Clock::TimePoint, RealTaskTimer*>;

  std::mutex mutex;
  std::condition_variable changed;
  Queue queue;
  bool thread_started = false;
  bool stopped = false;

  // Must hold `mutex`.
  void start_thread(const std::shared_ptr<Timers>& self) {
    if (thread_started)
      return;
    try {
      std::thread([self] { self->run(); }).detach();
      thread_started = true;
    } catch (const std::system_error&) {
      // The next sleep tries again; until then a sleep ends only by an abort.
    }
  }

  void run();
};

namespace {

// One task's sleeps. While it sleeps it is listed in the clock's queue; whoever takes it off
// the queue (the clock's thread at the deadline, an abort, the finish) calls or drops its
// wake-up, outside the lock.
class RealTaskTimer final : public TaskTimer {
 public:
  explicit RealTaskTimer(std::shared_ptr<RealClock::Timers> timers) : timers_(std::move(timers)) {}
  ~RealTaskTimer() override {
    Wake dropped;  // goes after the lock: what it holds may take the lock again
    std::lock_guard lock(timers_->mutex);
    dropped = take_off_queue();
  }

  void sleep_until(TimePoint deadline, Wake wake) override {
    std::unique_lock lock(timers_->mutex);
    if (aborted_) {
      lock.unlock();
      wake();
      return;
    }
    wake_ = std::move(wake);
    listed_ = timers_->queue.emplace(deadline, this);
    listed_valid_ = true;
    const bool earliest = listed_ == timers_->queue.begin();
    timers_->start_thread(timers_);
    lock.unlock();
    if (earliest)
      timers_->changed.notify_all();
  }

  void abort() override {
    Wake wake;
    {
      std::lock_guard lock(timers_->mutex);
      aborted_ = true;
      wake = take_off_queue();
    }
    if (wake)
      wake();
  }

  void finish() override {
    Wake dropped;  // goes after the lock: what it holds may take the lock again
    std::lock_guard lock(timers_->mutex);
    dropped = take_off_queue();
  }

  // Must hold the clock's lock. The wake-up of a timer that was still listed.
  Wake take_off_queue() {
    if (!listed_valid_)
      return nullptr;
    timers_->queue.erase(listed_);
    listed_valid_ = false;
    return std::move(wake_);
  }

 private:
  std::shared_ptr<RealClock::Timers> timers_;
  Wake wake_;
  RealClock::Timers::Queue::iterator listed_;
  bool listed_valid_ = false;
  bool aborted_ = false;
};

}  // namespace

void RealClock::Timers::run() {
  (void)pthread_setname_np(pthread_self(), "velmor-timer");
  std::unique_lock lock(mutex);
  while (!stopped) {
    if (queue.empty()) {
      changed.wait(lock);
      continue;
    }
    const auto now = std::chrono::steady_clock::now();
    const Clock::TimePoint earliest = queue.begin()->first;
    if (now < earliest) {
      changed.wait_until(lock, earliest);
      continue;
    }
    std::vector<TaskTimer::Wake> due;
    while (!queue.empty() && queue.begin()->first <= now)
      due.push_back(queue.begin()->second->take_off_queue());
    lock.unlock();
    for (TaskTimer::Wake& wake : due)
      wake();
    due.clear();
    lock.lock();
  }
}

RealClock::RealClock() : timers_(std::make_shared<Timers>()) {}

RealClock::~RealClock() {
  {
    std::lock_guard lock(timers_->mutex);
    timers_->stopped = true;
  }
  timers_->changed.notify_all();
}

Clock::TimePoint RealClock::now() const {
  return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

std::chrono::system_clock::time_point RealClock::wall_now() const {
  return std::chrono::system_clock::now();
}

std::shared_ptr<TaskTimer> RealClock::start_task() {
  return std::make_shared<RealTaskTimer>(timers_);
}

}  // namespace platform
