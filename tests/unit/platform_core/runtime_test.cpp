/*
 * Checks how spawned tasks sleep, get aborted and end, on a virtual clock moved by the test and on
 * the real runtime. An abort reaches a task as the outcome of sleep(), and the task itself decides
 * to return. With the virtual clock, the tests read results right after settle() or advance(),
 * relying on the tasks being asleep or done by then. With the real one, they wait on promises with
 * a time limit.
 */
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/virtual_clock.h"

namespace {

using namespace std::chrono_literals;
using platform::SleepOutcome;
using platform::TaskContext;

// Reached only when something hangs. It is far shorter than the one-hour sleeps, so a sleep that
// was not woken shows up as a timeout.
constexpr auto kRealWaitLimit = 10s;

// What tasks report, in the order they report it.
class Log {
 public:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  // Returns a copy made under the lock, so a test can sort or compare it while tasks may still be
  // adding entries.
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

class VirtualRuntimeTest : public ::testing::Test {
 protected:
  std::shared_ptr<platform::fake::VirtualClock> clock_ =
      std::make_shared<platform::fake::VirtualClock>();
  // The runtime and the test share clock_, so a sleeping task stays asleep until the test moves
  // the time or aborts it.
  std::shared_ptr<platform::Runtime> runtime_ = platform::Runtime::create(clock_);
  Log log_;
};

TEST_F(VirtualRuntimeTest, AbortedSleepingTaskNeverRunsItsRest) {
  auto handle = runtime_->spawn([this](TaskContext& context) {
    if (context.sleep(1s) == SleepOutcome::aborted)
      return;
    log_.add("after sleep");
  });
  // Settling first makes sure that the task is inside sleep() when the abort comes. The next test
  // covers an abort that arrives earlier.
  clock_->settle();
  EXPECT_EQ(clock_->sleeping_tasks(), 1u);
  handle.abort();
  clock_->settle();
  EXPECT_TRUE(handle.finished());
  // Goes past the one-second deadline, so a sleeper that was still registered would wake and show
  // itself in the log.
  clock_->advance(2s);
  EXPECT_TRUE(log_.entries().empty());
  EXPECT_EQ(clock_->live_tasks(), 0u);
}

TEST_F(VirtualRuntimeTest, AbortBeforeTheFirstSleepMakesItReturnAtOnce) {
  std::promise<void> gate;
  auto opened = gate.get_future().share();
  auto handle = runtime_->spawn([this, opened](TaskContext& context) {
    opened.wait();
    log_.add(context.sleep(1s) == SleepOutcome::aborted ? "aborted" : "elapsed");
  });
  // The task is held at the gate until the abort has been made, so its sleep() starts already
  // aborted. The clock is never advanced here, so only the abort can end that sleep.
  handle.abort();
  gate.set_value();
  clock_->settle();
  EXPECT_TRUE(handle.finished());
  EXPECT_EQ(log_.entries(), std::vector<std::string>{"aborted"});
}

TEST_F(VirtualRuntimeTest, DroppedOrDetachedHandleLeavesTheTaskRunning) {
  auto task = [this](std::string name) {
    return [this, name](TaskContext& context) {
      if (context.sleep(50ms) == SleepOutcome::aborted)
        return;
      log_.add(name);
    };
  };
  { auto dropped = runtime_->spawn(task("dropped")); }
  std::move(runtime_->spawn(task("detached"))).detach();
  clock_->advance(50ms);
  auto entries = log_.entries();
  // Both tasks wake at the same 50 ms deadline, so their order is left open and sorted away.
  std::ranges::sort(entries);
  EXPECT_EQ(entries, (std::vector<std::string>{"detached", "dropped"}));
}

TEST_F(VirtualRuntimeTest, AdvanceWakesSleepersInDeadlineOrderAtTheirDeadlines) {
  const auto start = clock_->now();
  const auto start_wall = clock_->wall_now();
  // Makes a task that sleeps `step` for `times` rounds and logs its name with the milliseconds
  // passed since the start, such as "a@10".
  auto sleeper = [this, start](std::string name, std::chrono::milliseconds step, int times) {
    return [this, start, name, step, times](TaskContext& context) {
      for (int i = 0; i < times; ++i) {
        if (context.sleep(step) == SleepOutcome::aborted)
          return;
        const auto at =
            std::chrono::duration_cast<std::chrono::milliseconds>(runtime_->clock().now() - start);
        log_.add(name + "@" + std::to_string(at.count()));
      }
    };
  };
  std::move(runtime_->spawn(sleeper("a", 10ms, 3))).detach();
  std::move(runtime_->spawn(sleeper("b", 25ms, 2))).detach();
  std::move(runtime_->spawn(sleeper("c", 5ms, 1))).detach();

  // One step of 29 ms passes four deadlines: c at 5, a at 10 and 20, b at 25. The logged times
  // show that each sleeper sees the clock at its own deadline and not at 29. The next wake-ups are
  // a at 30 and b at 50.
  clock_->advance(29ms);
  EXPECT_EQ(log_.entries(), (std::vector<std::string>{"c@5", "a@10", "a@20", "b@25"}));
  EXPECT_EQ(clock_->now() - start, 29ms);
  EXPECT_EQ(clock_->wall_now() - start_wall, 29ms);

  clock_->advance(1ms);
  EXPECT_EQ(log_.entries().back(), "a@30");
  clock_->advance(20ms);
  EXPECT_EQ(log_.entries().back(), "b@50");
  EXPECT_EQ(clock_->live_tasks(), 0u);
}

TEST_F(VirtualRuntimeTest, TaskSpawnedByATaskIsWaitedForToo) {
  std::move(runtime_->spawn([this](TaskContext& context) {
    if (context.sleep(10ms) == SleepOutcome::aborted)
      return;
    std::move(runtime_->spawn([this](TaskContext& inner) {
      if (inner.sleep(10ms) == SleepOutcome::aborted)
        return;
      log_.add("inner");
    })).detach();
  })).detach();
  // The outer task wakes at 10 ms and spawns the inner one, which must be asleep before time moves
  // on. If the clock ran straight to 20, the inner sleep would end at 30 and the log would be
  // empty.
  clock_->advance(20ms);
  EXPECT_EQ(log_.entries(), std::vector<std::string>{"inner"});
}

// The task may still be returning from set_value() when the test has seen the value, so what
// it touches is shared rather than on the test's stack.
template <typename T>
using SharedPromise = std::shared_ptr<std::promise<T>>;

template <typename T>
SharedPromise<T> make_promise() {
  return std::make_shared<std::promise<T>>();
}

TEST(RealRuntimeTest, AbortWakesARealSleepAtOnce) {
  auto runtime = platform::Runtime::create();
  auto started = make_promise<void>();
  auto outcome = make_promise<SleepOutcome>();
  auto result = outcome->get_future();
  auto handle = runtime->spawn([started, outcome](TaskContext& context) {
    started->set_value();
    outcome->set_value(context.sleep(1h));
  });
  // Shows that the task is running, though perhaps not yet asleep. An abort just before the sleep
  // and one during it must both give `aborted`.
  ASSERT_EQ(started->get_future().wait_for(kRealWaitLimit), std::future_status::ready);
  handle.abort();
  ASSERT_EQ(result.wait_for(kRealWaitLimit), std::future_status::ready) << "sleep not woken";
  EXPECT_EQ(result.get(), SleepOutcome::aborted);
}

TEST(RealRuntimeTest, TaskThatThrowsEndsAloneAndLeavesTheRuntimeWorking) {
  auto runtime = platform::Runtime::create();
  // An exception that left a thread's function would end the whole process, so the runtime has to
  // stop it at the task.
  auto failing = runtime->spawn([](TaskContext&) { throw std::runtime_error("cannot go on"); });
  auto ran = make_promise<void>();
  auto next = runtime->spawn([ran](TaskContext&) { ran->set_value(); });
  ASSERT_EQ(ran->get_future().wait_for(kRealWaitLimit), std::future_status::ready);
  // The failing task has no promise to wait on, so its end is polled for, up to the limit.
  for (auto deadline = std::chrono::steady_clock::now() + kRealWaitLimit;
       !failing.finished() && std::chrono::steady_clock::now() < deadline;)
    std::this_thread::yield();
  EXPECT_TRUE(failing.finished());
}

TEST(RealRuntimeTest, TaskPastItsWaitingPointFinishesItsWork) {
  auto runtime = platform::Runtime::create();
  auto past_sleep = make_promise<void>();
  auto gate = make_promise<void>();
  auto work = make_promise<std::string>();
  auto result = work->get_future();
  // The abort falls between the two sleeps. It does not interrupt the work in progress: the task
  // passes the gate, learns of the abort from its second sleep and still delivers its result.
  auto handle = runtime->spawn([past_sleep, gate, work](TaskContext& context) {
    if (context.sleep(1ms) == SleepOutcome::aborted)
      return;
    past_sleep->set_value();
    gate->get_future().wait();
    const bool later_sleep_aborted = context.sleep(1h) == SleepOutcome::aborted;
    work->set_value(later_sleep_aborted ? "finished, later sleep aborted" : "slept on");
  });
  ASSERT_EQ(past_sleep->get_future().wait_for(kRealWaitLimit), std::future_status::ready);
  handle.abort();
  gate->set_value();
  ASSERT_EQ(result.wait_for(kRealWaitLimit), std::future_status::ready) << "task did not finish";
  EXPECT_EQ(result.get(), "finished, later sleep aborted");
}

TEST(TaskHandleTest, EmptyHandleCountsAsFinishedAndIgnoresAbort) {
  // A default-constructed handle belongs to no task, so code that holds one needs no check before
  // calling it.
  platform::TaskHandle handle;
  handle.abort();
  EXPECT_TRUE(handle.finished());
}

}  // namespace

namespace {

TEST(RuntimeDeathTest, ProcessEndsNormallyWhileTasksStillSleep) {
  // The threadsafe style starts the test program afresh for the child instead of only forking,
  // which matters where other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto real = platform::Runtime::create();
        std::move(real->spawn([](TaskContext& context) { (void)context.sleep(1h); })).detach();
        auto clock = std::make_shared<platform::fake::VirtualClock>();
        auto virtual_time = platform::Runtime::create(clock);
        auto handle = virtual_time->spawn([](TaskContext& context) { (void)context.sleep(1h); });
        clock->settle();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
