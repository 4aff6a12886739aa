/*
 * Hands page calls straight to dispatch_command and checks which names it takes, when and on which
 * thread the answer comes, and what the page gets once the application is gone. push_info settles
 * its call before dispatch_command returns, while sync may still be waiting on its action, so the
 * tests let the fake clock settle before they count the answers to sync. Answers gather in the
 * Answers object that a BridgeTestApp shares with its calls, and a fresh BridgeTestApp per test or
 * loop pass starts that count at zero.
 */
#include "bridge/dispatch_command.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "bridge_test_app.h"
#include "platform/refusals.h"

namespace bridge {
namespace {

using platform::Json;
using platform::fake::DataFolder;
using testing::BridgeTestApp;

TEST(DispatchCommandTest, TakesExactlyItsTwoCommandsByteForByte) {
  struct Case {
    std::string name;
    bool taken;
  };
  // The explicit length of 5 keeps the NUL byte in the name; built from the bare literal, the
  // string would stop at it and equal "sync", which is taken.
  const Case cases[] = {
      {"sync", true},        {"push_info", true},
      {"Sync", false},       {"SYNC", false},
      {"Push_info", false},  {"PUSH_INFO", false},
      {"sync ", false},      {" sync", false},
      {"push_info ", false}, {"sync\n", false},
      {"pushinfo", false},   {"push-info", false},
      {"push info", false},  {"syn", false},
      {"syncs", false},      {std::string("sync\0", 5), false},
      {"", false},
  };
  for (const Case& c : cases) {
    BridgeTestApp test;
    platform::PageCall call = test.call(c.name, Json{{"jb", nullptr}});
    EXPECT_EQ(dispatch_command(call), c.taken) << '"' << c.name << '"';
    test.app->clock().settle();
    // A call that was not taken is still the shell's to refuse; one that was is answered.
    EXPECT_EQ(test.answers->all().size(), c.taken ? 1u : 0u) << '"' << c.name << '"';
    // Rejecting a call that was already answered adds nothing, so both kinds end at one answer: 1
    // + 0 when taken, 0 + 1 when left to the shell.
    std::move(call).reject(platform::refusal_not_found(c.name));
    EXPECT_EQ(test.answers->all().size(), 1u) << '"' << c.name << '"';
  }
}

TEST(DispatchCommandTest, SyncIsTakenBeforeItsActionRuns) {
  BridgeTestApp test;
  const auto window = test.open_main_window();

  // While the window is held, no query or request of it can get through.
  std::promise<void> held;
  std::promise<void> release;
  std::thread holder([&] {
    window->edit_state([&](platform::fake::FakeWindowState&) {
      held.set_value();
      release.get_future().wait();
    });
  });
  // Without this wait the action could reach the window before the holder does, and the check for
  // no answers below would depend on thread timing.
  held.get_future().wait();

  EXPECT_TRUE(test.deliver("sync", Json{{"jb", {{"gbn", "maxi"}}}}));
  EXPECT_TRUE(test.answers->all().empty());

  // The holder must be let go and joined before the test returns, as its lambda refers to the
  // promises on this stack; the checks made while it runs are EXPECTs, which do not return early.
  release.set_value();
  holder.join();
  test.app->clock().settle();
  EXPECT_EQ(
      window->requests(),
      std::vector{platform::fake::WindowRequest::plain(platform::fake::WindowOperation::maximize)});
  ASSERT_EQ(test.answers->all().size(), 1u);
  EXPECT_EQ(testing::settled(test.answers->all()[0].outcome), "null");
}

TEST(PushInfoTest, AnswersAtOnceOnTheCallingThreadWithTheStoredToken) {
  BridgeTestApp test;
  const Json arguments_of_each_call[] = {Json::object(), Json{{"platform", "linux"}, {"x", 1}},
                                         Json(nullptr)};
  for (const Json& arguments : arguments_of_each_call) {
    EXPECT_TRUE(test.deliver("push_info", arguments));
  }
  // Answered inside dispatch_command, before any task could run.
  const auto answers = test.answers->all();
  ASSERT_EQ(answers.size(), 3u);

  const auto store = test.app->settings().open("settings.json");
  ASSERT_TRUE(store);
  // A missing token becomes a null value here, which the string check below reports.
  const Json token = (*store)->get("pushToken").value_or(Json());
  ASSERT_TRUE(token.is_string());
  ASSERT_EQ(token.get<std::string>().size(), 46u);
  // Three calls with different arguments are held against one stored token: it is reused between
  // calls, and the page's own "platform": "linux" does not alter the reply.
  for (const auto& answer : answers) {
    EXPECT_EQ(answer.thread, std::this_thread::get_id());
    EXPECT_EQ(testing::settled(answer.outcome),
              R"({"platform":"windows","token":")" + token.get<std::string>() + R"("})");
  }
}

TEST(PushInfoTest, AnswersWithAnEmptyTokenWhenTheStoreCannotBeOpened) {
  BridgeTestApp test(DataFolder::unresolvable);
  EXPECT_TRUE(test.deliver("push_info", Json::object()));
  const auto answers = test.answers->all();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(testing::settled(answers[0].outcome), R"({"platform":"windows","token":""})");
  EXPECT_TRUE(test.app->store_changes().empty());
}

TEST(DispatchCommandTest, BothCommandsRejectACallWhoseApplicationHasEnded) {
  for (const char* command : {"push_info", "sync"}) {
    BridgeTestApp test;
    std::weak_ptr<platform::App> gone;
    {
      // The block drops the shared_ptr, so the call is left with a weak_ptr that no longer locks,
      // while test.app lives on to supply the clock and to show that its notifications were not
      // used instead.
      auto ended = platform::fake::FakeApp::create();
      gone = ended;
    }
    platform::PageCall call = test.call_of(gone, command, Json{{"jb", {{"gbn", "noti"}}}});
    EXPECT_TRUE(dispatch_command(call)) << command;
    test.app->clock().settle();
    const auto answers = test.answers->all();
    ASSERT_EQ(answers.size(), 1u) << command;
    EXPECT_EQ(testing::settled(answers[0].outcome),
              "rejected: the application of the calling window has ended")
        << command;
    EXPECT_TRUE(test.app->fake_notifications().shown().empty()) << command;
  }
}

}  // namespace
}  // namespace bridge
