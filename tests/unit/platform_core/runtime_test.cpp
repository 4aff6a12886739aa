/*
 * Drives the task runtime on two kinds of clock: a virtual one, whose time moves when a test calls
 * advance(), and the real one. Virtual-clock tests spawn coroutines, call settle() or advance() so
 * that they come to rest, and then read the shared log and the clock's counts of tasks. That order
 * matters, because tasks run on other threads and an earlier look would race with them. Real-clock
 * tests pass promises into the tasks instead and block on the futures, with a time limit.
 */
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/virtual_clock.h"

namespace {

using namespace std::chrono_literals;
using platform::Async;
using platform::Completion;
using platform::SleepOutcome;
using platform::TaskContext;

// An upper bound rather than a delay: the waits return as soon as their condition holds, so only a
// failing run takes the whole time.
constexpr auto kRealWaitLimit = 10s;

// What tasks report, in the order they report it.
class Log {
 public:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  // Hands out a copy made under the lock, so a test can inspect it while tasks still add entries.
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
  // The clock comes first because the runtime's initialiser uses it. Destruction goes the other
  // way, with the log first, so no task may still be able to write to the log when a test body
  // ends.
  std::shared_ptr<platform::fake::VirtualClock> clock_ =
      std::make_shared<platform::fake::VirtualClock>();
  std::shared_ptr<platform::Runtime> runtime_ = platform::Runtime::create(clock_);
  Log log_;
};

TEST_F(VirtualRuntimeTest, AbortedSleepingTaskNeverRunsItsRest) {
  auto handle = runtime_->spawn([this](TaskContext& context) -> Async<void> {
    const SleepOutcome slept = co_await context.sleep(1s);
    if (slept == SleepOutcome::aborted)
      co_return;
    log_.add("after sleep");
  });
  // Lets the task reach its sleep, so that the abort below meets a sleeping task and not one that
  // has yet to start.
  clock_->settle();
  EXPECT_EQ(clock_->sleeping_tasks(), 1u);
  handle.abort();
  clock_->settle();
  EXPECT_TRUE(handle.finished());
  // Goes past the 1s deadline: a sleep that was still pending would end here and add its entry.
  clock_->advance(2s);
  EXPECT_TRUE(log_.entries().empty());
  EXPECT_EQ(clock_->live_tasks(), 0u);
}

TEST_F(VirtualRuntimeTest, AbortBeforeTheFirstSleepMakesItReturnAtOnce) {
  // The gate holds the task before its sleep until abort() has been called.
  std::promise<void> gate;
  auto opened = gate.get_future().share();
  auto handle = runtime_->spawn([this, opened](TaskContext& context) -> Async<void> {
    opened.wait();
    log_.add(co_await context.sleep(1s) == SleepOutcome::aborted ? "aborted" : "elapsed");
  });
  handle.abort();
  gate.set_value();
  // Time is not advanced, so the task can finish only if the sleep returns without waiting for its
  // deadline.
  clock_->settle();
  EXPECT_TRUE(handle.finished());
  EXPECT_EQ(log_.entries(), std::vector<std::string>{"aborted"});
}

TEST_F(VirtualRuntimeTest, DroppedOrDetachedHandleLeavesTheTaskRunning) {
  auto task = [this](std::string name) {
    // Captures of a coroutine lambda live in the closure, not in the coroutine frame. Reading them
    // after the sleep relies on the runtime keeping the closure for as long as the task runs.
    return [this, name](TaskContext& context) -> Async<void> {
      const SleepOutcome slept = co_await context.sleep(50ms);
      if (slept == SleepOutcome::aborted)
        co_return;
      log_.add(name);
    };
  };
  { auto dropped = runtime_->spawn(task("dropped")); }
  std::move(runtime_->spawn(task("detached"))).detach();
  clock_->advance(50ms);
  auto entries = log_.entries();
  // Both sleeps are 50ms long, so the test leaves open which task logs first.
  std::ranges::sort(entries);
  EXPECT_EQ(entries, (std::vector<std::string>{"detached", "dropped"}));
}

TEST_F(VirtualRuntimeTest, AdvanceWakesSleepersInDeadlineOrderAtTheirDeadlines) {
  const auto start = clock_->now();
  const auto start_wall = clock_->wall_now();
  auto sleeper = [this, start](std::string name, std::chrono::milliseconds step, int times) {
    return [this, start, name, step, times](TaskContext& context) -> Async<void> {
      for (int i = 0; i < times; ++i) {
        const SleepOutcome slept = co_await context.sleep(step);
        if (slept == SleepOutcome::aborted)
          co_return;
        // Read inside the task, so it shows the time at the wake-up. A clock that jumped straight
        // to the end of advance(29ms) would give 29 in every entry.
        const auto at =
            std::chrono::duration_cast<std::chrono::milliseconds>(runtime_->clock().now() - start);
        log_.add(name + "@" + std::to_string(at.count()));
      }
    };
  };
  std::move(runtime_->spawn(sleeper("a", 10ms, 3))).detach();
  std::move(runtime_->spawn(sleeper("b", 25ms, 2))).detach();
  std::move(runtime_->spawn(sleeper("c", 5ms, 1))).detach();

  // Deadlines are 10, 20 and 30 for a, 25 and 50 for b, and 5 for c. Stopping at 29 covers four of
  // them and falls 1ms short of a's last.
  clock_->advance(29ms);
  EXPECT_EQ(log_.entries(), (std::vector<std::string>{"c@5", "a@10", "a@20", "b@25"}));
  EXPECT_EQ(clock_->now() - start, 29ms);
  EXPECT_EQ(clock_->wall_now() - start_wall, 29ms);

  clock_->advance(1ms);
  EXPECT_EQ(log_.entries().back(), "a@30");
  // Moves from 30 to 50, where b's second sleep ends: it began at 25 and lasts 25.
  clock_->advance(20ms);
  EXPECT_EQ(log_.entries().back(), "b@50");
  EXPECT_EQ(clock_->live_tasks(), 0u);
}

TEST_F(VirtualRuntimeTest, TaskSpawnedByATaskIsWaitedForToo) {
  std::move(runtime_->spawn([this](TaskContext& context) -> Async<void> {
    const SleepOutcome slept = co_await context.sleep(10ms);
    if (slept == SleepOutcome::aborted)
      co_return;
    std::move(runtime_->spawn([this](TaskContext& inner) -> Async<void> {
      const SleepOutcome slept = co_await inner.sleep(10ms);
      if (slept == SleepOutcome::aborted)
        co_return;
      log_.add("inner");
    })).detach();
  })).detach();
  // The outer task wakes at 10 and the inner one then sleeps until 20, so a single advance has to
  // take in a sleeper that appears on the way.
  clock_->advance(20ms);
  EXPECT_EQ(log_.entries(), std::vector<std::string>{"inner"});
}

// A step that a task awaits, with -1 standing for an aborted sleep. It keeps a reference to the
// caller's context across the sleep, so the caller must stay suspended on it.
Async<int> doubled_after(TaskContext& context, int value) {
  const SleepOutcome slept = co_await context.sleep(1s);
  if (slept == SleepOutcome::aborted)
    co_return -1;
  co_return value * 2;
}

Async<int> failing_step() {
  throw std::runtime_error("step failed");
  // Never reached, but it makes the function a coroutine, so the exception travels through Async
  // instead of leaving a plain call.
  co_return 0;
}

TEST_F(VirtualRuntimeTest, StepsHandBackTheirValuesAndTheirExceptions) {
  std::move(runtime_->spawn([this](TaskContext& context) -> Async<void> {
    const int value = co_await doubled_after(context, 21);
    log_.add("value " + std::to_string(value));
    try {
      (void)co_await failing_step();
    } catch (const std::runtime_error& error) {
      log_.add(error.what());
    }
  })).detach();
  clock_->advance(1s);
  EXPECT_EQ(log_.entries(), (std::vector<std::string>{"value 42", "step failed"}));
  EXPECT_EQ(clock_->live_tasks(), 0u);
}

// Threads of this process, as the kernel counts them.
int thread_count() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // rfind with position 0 tests for a prefix. The prefix is 8 characters long and stoi skips the
    // white space after it, so "Threads:  12" gives 12.
    if (line.rfind("Threads:", 0) == 0)
      return std::stoi(line.substr(8));
  }
  // The result when the file cannot be opened or has no such line.
  return -1;
}

TEST_F(VirtualRuntimeTest, ThousandsOfWaitingTasksHoldNoThreads) {
  const int threads_before = thread_count();
  constexpr int kTasks = 20'000;
  // Atomic because the woken tasks may run on several threads at once. It lives on the test's
  // stack, so all tasks must have ended before the test returns.
  std::atomic<int> woken = 0;
  for (int i = 0; i < kTasks; ++i) {
    std::move(runtime_->spawn([&woken](TaskContext& context) -> Async<void> {
      const SleepOutcome slept = co_await context.sleep(1s);
      if (slept == SleepOutcome::elapsed)
        ++woken;
    })).detach();
  }
  clock_->settle();
  EXPECT_EQ(clock_->sleeping_tasks(), static_cast<std::size_t>(kTasks));
  // The allowance depends on the cores and not on the tasks: with 8 cores, 20,000 sleepers may add
  // 10 threads at most.
  EXPECT_LE(thread_count(),
            threads_before + static_cast<int>(std::thread::hardware_concurrency()) + 2);
  clock_->advance(1s);
  EXPECT_EQ(woken, kTasks);
  EXPECT_EQ(clock_->live_tasks(), 0u);
}

TEST_F(VirtualRuntimeTest, ACompletionDroppedUncalledEndsTheWaitingTask) {
  auto handle = runtime_->spawn([this](TaskContext& context) -> Async<void> {
    // Takes the completion by value and lets it be destroyed uncalled on return. No value can then
    // arrive, so the rest of the task must not run, yet the task has to count as finished.
    std::move_only_function<void(Completion<int>)> drop = [](Completion<int>) {};
    const int value = co_await context.wait_for<int>(std::move(drop));
    log_.add("resumed with " + std::to_string(value));
  });
  clock_->settle();
  EXPECT_TRUE(handle.finished());
  EXPECT_TRUE(log_.entries().empty());
  EXPECT_EQ(clock_->live_tasks(), 0u);
}

TEST_F(VirtualRuntimeTest, GoingRuntimeFreesTheTasksThatStillWait) {
  // Its use count shows whether the tasks' captures are still alive.
  auto held = std::make_shared<int>(7);
  std::move(runtime_->spawn([held](TaskContext& context) -> Async<void> {
    (void)co_await context.sleep(1h);
  })).detach();
  std::optional<Completion<int>> never_called;
  std::mutex completion_mutex;
  std::move(runtime_->spawn([held, &never_called,
                             &completion_mutex](TaskContext& context) -> Async<void> {
    std::move_only_function<void(Completion<int>)> keep = [&](Completion<int> completion) {
      // This runs on a task's thread while the test polls the same optional.
      std::lock_guard lock(completion_mutex);
      never_called.emplace(std::move(completion));
    };
    (void)co_await context.wait_for<int>(std::move(keep));
  })).detach();
  // A task in `wait_for` counts as busy, so the clock cannot tell when it has come to rest.
  const auto deadline = std::chrono::steady_clock::now() + kRealWaitLimit;
  auto both_wait = [&] {
    std::lock_guard lock(completion_mutex);
    return never_called.has_value() && clock_->sleeping_tasks() == 1;
  };
  while (!both_wait() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_TRUE(both_wait());
  // One reference for the test and one for each of the two tasks. The fall to 1 after the reset
  // shows that both closures are gone.
  EXPECT_EQ(held.use_count(), 3);
  runtime_.reset();
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_EQ(clock_->live_tasks(), 0u);
  std::lock_guard lock(completion_mutex);
  (*never_called)(5);  // the task is gone: answering it does nothing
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
  auto handle = runtime->spawn([started, outcome](TaskContext& context) -> Async<void> {
    started->set_value();
    outcome->set_value(co_await context.sleep(1h));
  });
  // The task may not have entered its sleep yet. Either way the outcome is the same: abort() wakes
  // a sleep under way and makes a later one return at once.
  ASSERT_EQ(started->get_future().wait_for(kRealWaitLimit), std::future_status::ready);
  handle.abort();
  ASSERT_EQ(result.wait_for(kRealWaitLimit), std::future_status::ready) << "sleep not woken";
  EXPECT_EQ(result.get(), SleepOutcome::aborted);
}

TEST(RealRuntimeTest, SleepsEndInDeadlineOrder) {
  auto runtime = platform::Runtime::create();
  auto order = std::make_shared<Log>();
  auto done = make_promise<void>();
  // Spawned in an order that differs from the deadlines, so a runtime that woke tasks in spawn
  // order would fail.
  for (int delay_ms : {30, 10, 20}) {
    std::move(runtime->spawn([order, done, delay_ms](TaskContext& context) -> Async<void> {
      (void)co_await context.sleep(std::chrono::milliseconds(delay_ms));
      order->add(std::to_string(delay_ms));
      // The longest sleeper signals, after adding its entry, so the log is complete when the order
      // is right. A second set_value() would throw.
      if (delay_ms == 30)
        done->set_value();
    })).detach();
  }
  ASSERT_EQ(done->get_future().wait_for(kRealWaitLimit), std::future_status::ready);
  EXPECT_EQ(order->entries(), (std::vector<std::string>{"10", "20", "30"}));
}

TEST(RealRuntimeTest, WaitForResumesWithTheValueThatAnotherThreadHandsOver) {
  auto runtime = platform::Runtime::create();
  auto result = make_promise<std::string>();
  std::thread answering;
  std::mutex answering_mutex;
  std::move(runtime->spawn([&, result](TaskContext& context) -> Async<void> {
    std::move_only_function<void(Completion<std::string>)> answer_later =
        [&](Completion<std::string> done) {
          std::lock_guard lock(answering_mutex);
          // The completion moves into the new thread, which calls it from outside the runtime.
          answering = std::thread([done = std::move(done)]() mutable { done("answered"); });
        };
    const std::string value = co_await context.wait_for<std::string>(std::move(answer_later));
    result->set_value(value);
  })).detach();
  auto future = result->get_future();
  ASSERT_EQ(future.wait_for(kRealWaitLimit), std::future_status::ready);
  EXPECT_EQ(future.get(), "answered");
  // The answer can arrive before the assignment to the thread variable is done. Taking the lock
  // waits for that assignment, so join() sees the started thread.
  std::lock_guard lock(answering_mutex);
  answering.join();
}

TEST(RealRuntimeTest, TaskThatThrowsEndsAloneAndLeavesTheRuntimeWorking) {
  auto runtime = platform::Runtime::create();
  auto failing = runtime->spawn([](TaskContext&) -> Async<void> {
    throw std::runtime_error("cannot go on");
    co_return;
  });
  auto ran = make_promise<void>();
  auto next = runtime->spawn([ran](TaskContext&) -> Async<void> {
    ran->set_value();
    co_return;
  });
  ASSERT_EQ(ran->get_future().wait_for(kRealWaitLimit), std::future_status::ready);
  // The second task may report before the first is marked as finished, so this polls up to the
  // limit and leaves the verdict to the check below.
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
  auto handle = runtime->spawn([past_sleep, gate, work](TaskContext& context) -> Async<void> {
    const SleepOutcome slept = co_await context.sleep(1ms);
    if (slept == SleepOutcome::aborted)
      co_return;
    past_sleep->set_value();
    // Blocks the thread without being a waiting point, which keeps the task between its two sleeps
    // while the test aborts it.
    gate->get_future().wait();
    // The first sleep has already elapsed, so the abort shows only here: it is remembered, and the
    // 1h sleep returns at once.
    const bool later_sleep_aborted = co_await context.sleep(1h) == SleepOutcome::aborted;
    work->set_value(later_sleep_aborted ? "finished, later sleep aborted" : "slept on");
  });
  ASSERT_EQ(past_sleep->get_future().wait_for(kRealWaitLimit), std::future_status::ready);
  handle.abort();
  gate->set_value();
  ASSERT_EQ(result.wait_for(kRealWaitLimit), std::future_status::ready) << "task did not finish";
  EXPECT_EQ(result.get(), "finished, later sleep aborted");
}

TEST(TaskHandleTest, EmptyHandleCountsAsFinishedAndIgnoresAbort) {
  platform::TaskHandle handle;
  handle.abort();
  // Code that polls until a handle is finished therefore also ends for a handle without a task.
  EXPECT_TRUE(handle.finished());
}

}  // namespace

namespace {

TEST(RuntimeDeathTest, ProcessEndsNormallyWhileTasksStillSleep) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // std::exit runs exit handlers and static destructors but does not unwind the block, so both
  // runtimes still exist, with their tasks unfinished, while the process ends.
  EXPECT_EXIT(
      {
        auto real = platform::Runtime::create();
        std::move(real->spawn([](TaskContext& context) -> Async<void> {
          (void)co_await context.sleep(1h);
        })).detach();
        auto clock = std::make_shared<platform::fake::VirtualClock>();
        auto virtual_time = platform::Runtime::create(clock);
        auto handle = virtual_time->spawn(
            [](TaskContext& context) -> Async<void> { (void)co_await context.sleep(1h); });
        clock->settle();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
