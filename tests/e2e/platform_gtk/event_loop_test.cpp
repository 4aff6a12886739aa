#include "event_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "wait_for.h"

namespace layer_test {
namespace {

using platform::gtk::EventLoop;

// The test program's main thread runs GTK's loop, as the client's does.
std::shared_ptr<EventLoop> loop_of_this_thread() {
  return EventLoop::create_on_this_thread();
}

TEST(EventLoopTest, PostsFromManyThreadsRunOnTheLoopThreadInTheirOrder) {
  auto loop = loop_of_this_thread();
  constexpr int threads = 4;
  constexpr int posts = 500;
  std::vector<std::vector<int>> seen(threads);
  std::atomic<int> off_loop = 0;
  std::vector<std::thread> posters;
  for (int t = 0; t < threads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < posts; ++i) {
        loop->post([&, t, i] {
          if (!loop->is_loop_thread())
            ++off_loop;
          seen[t].push_back(i);
        });
      }
    });
  }
  for (auto& poster : posters)
    poster.join();
  ASSERT_TRUE(wait_for([&] {
    for (const auto& one : seen) {
      if (one.size() != posts)
        return false;
    }
    return true;
  }));
  EXPECT_EQ(off_loop, 0);
  for (const auto& one : seen) {
    EXPECT_TRUE(std::is_sorted(one.begin(), one.end()));
  }
}

TEST(EventLoopTest, QueryFromAWorkerWaitsForTheLoopAndOnTheLoopRunsInline) {
  auto loop = loop_of_this_thread();
  std::atomic<bool> answered = false;
  platform::Result<int> from_worker = 0;
  std::thread worker([&] {
    from_worker = loop->call<int>(
        [&]() -> platform::Result<int> { return loop->is_loop_thread() ? 42 : -1; });
    answered = true;
  });
  ASSERT_TRUE(wait_for([&] { return answered.load(); }));
  worker.join();
  EXPECT_EQ(from_worker, 42);

  // Nothing runs the loop here: an inline answer is the only way this can return at once.
  auto inline_answer = loop->call<int>([]() -> platform::Result<int> { return 7; });
  EXPECT_EQ(inline_answer, 7);
}

TEST(EventLoopTest, QueryThatTheLoopNeverAnswersFailsInsteadOfHanging) {
  auto loop = loop_of_this_thread();
  platform::Result<int> answer = 0;
  // Nobody runs the loop while the worker waits, so the wait runs out.
  std::thread worker([&] {
    answer = loop->call<int>([]() -> platform::Result<int> { return 1; },
                             std::chrono::milliseconds(100));
  });
  worker.join();
  ASSERT_FALSE(answer);
  EXPECT_NE(answer.error().message.find("did not answer"), std::string::npos);
  // The late answer still runs, harmlessly, once the loop turns.
  wait_for([] { return false; }, std::chrono::milliseconds(50));
}

TEST(EventLoopDeathTest, WorkThatFailsFatallyEndsTheProcessWith101AndSaysWhy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto loop = loop_of_this_thread();
        loop->post([] { throw std::runtime_error("the handler broke"); });
        wait_for([] { return false; }, std::chrono::seconds(5));
      },
      testing::ExitedWithCode(101), "A handler of the application failed: the handler broke");
}

}  // namespace
}  // namespace layer_test
