#include "event_loop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "layer_app.h"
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
  const auto loop_thread = std::this_thread::get_id();
  constexpr int threads = 4;
  constexpr int posts = 500;
  // Shared with the posted work, which may still run after a wait that ran out.
  struct Seen {
    std::vector<std::vector<int>> by_thread = std::vector<std::vector<int>>(threads);
    std::atomic<int> off_loop = 0;
  };
  auto seen = std::make_shared<Seen>();
  std::vector<std::thread> posters;
  for (int t = 0; t < threads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < posts; ++i) {
        loop->post([seen, loop_thread, t, i] {
          if (std::this_thread::get_id() != loop_thread)
            ++seen->off_loop;
          seen->by_thread[t].push_back(i);
        });
      }
    });
  }
  for (auto& poster : posters)
    poster.join();
  ASSERT_TRUE(wait_for([&] {
    for (const auto& one : seen->by_thread) {
      if (one.size() != posts)
        return false;
    }
    return true;
  }));
  EXPECT_EQ(seen->off_loop, 0);
  for (const auto& one : seen->by_thread) {
    EXPECT_TRUE(std::is_sorted(one.begin(), one.end()));
  }
}

TEST(EventLoopTest, WorkPostedWhileAPostedJobRunsTheMainLoopRunsAfterTheRestOfItsBatch) {
  // Shared with the posted work, which may still run after a wait that ran out.
  struct Run {
    std::vector<std::string> order;
    std::shared_ptr<platform::gtk::GtkWindow> window;
  };
  // A new window runs the main loop until the window manager has framed it, for as many turns
  // as the manager takes (often none here): the second case takes those turns without one.
  const std::vector<std::pair<std::string, std::function<void(Run&)>>> loops_inside_the_job = {
      {"opening a window",
       [](Run& run) {
         run.window = LayerApp::get().open("main", service_url("/layer/plain.html"));
       }},
      {"turning the loop",
       [](Run&) {
         for (int turn = 0; turn < 1000 && g_main_context_pending(nullptr); ++turn)
           g_main_context_iteration(nullptr, FALSE);
       }},
  };
  for (const auto& [name, run_the_loop] : loops_inside_the_job) {
    SCOPED_TRACE(name);
    auto loop = loop_of_this_thread();
    auto run = std::make_shared<Run>();
    loop->post([run, run_the_loop, weak_loop = std::weak_ptr<EventLoop>(loop)] {
      run->order.push_back("first");
      if (auto loop = weak_loop.lock())
        loop->post([run] { run->order.push_back("posted by the first"); });
      run_the_loop(*run);
      run->order.push_back("first done");
    });
    loop->post([run] { run->order.push_back("second"); });
    loop->post([run] { run->order.push_back("third"); });

    bool all_ran = wait_for([&] { return run->order.size() == 5; });
    run->window.reset();
    EXPECT_TRUE(LayerApp::get().close_all());
    ASSERT_TRUE(all_ran) << run->order.size() << " of 5 jobs ran";
    EXPECT_EQ(run->order, (std::vector<std::string>{"first", "first done", "second", "third",
                                                    "posted by the first"}));
  }
}

TEST(EventLoopTest, QueryFromAWorkerWaitsForTheLoopAndOnTheLoopRunsInline) {
  auto loop = loop_of_this_thread();
  const auto loop_thread = std::this_thread::get_id();
  std::atomic<bool> answered = false;
  platform::Result<int> from_worker = 0;
  std::thread worker([&] {
    from_worker = loop->call<int>([loop_thread]() -> platform::Result<int> {
      return std::this_thread::get_id() == loop_thread ? 42 : -1;
    });
    answered = true;
  });
  // The call's own patience bounds the worker, so it is joined whatever the wait found.
  bool answered_in_time = wait_for([&] { return answered.load(); });
  worker.join();
  ASSERT_TRUE(answered_in_time);
  EXPECT_EQ(from_worker, 42);

  // Nothing runs the loop here: an inline answer is the only way this can return at once.
  auto inline_answer = loop->call<int>([]() -> platform::Result<int> { return 7; });
  EXPECT_EQ(inline_answer, 7);
}

TEST(EventLoopTest, QueryThatTheLoopNeverAnswersFailsInsteadOfHanging) {
  auto loop = loop_of_this_thread();
  auto ran_late = std::make_shared<std::atomic<bool>>(false);
  platform::Result<int> answer = 0;
  // Nobody runs the loop while the worker waits, so the wait runs out.
  std::thread worker([&] {
    answer = loop->call<int>(
        [ran_late]() -> platform::Result<int> {
          *ran_late = true;
          return 1;
        },
        std::chrono::milliseconds(100));
  });
  worker.join();
  ASSERT_FALSE(answer);
  EXPECT_NE(answer.error().message.find("did not answer"), std::string::npos);
  // The late answer still runs, harmlessly, once the loop turns.
  EXPECT_TRUE(wait_for([&] { return ran_late->load(); }));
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
