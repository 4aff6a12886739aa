#include "platform/page_call.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/refusals.h"

namespace {

using platform::Json;
using platform::PageCall;

// What the page's promise received, once per answer.
struct Answers {
  std::vector<std::expected<Json, std::string>> received;

  PageCall call(std::string command, Json arguments) {
    return PageCall(
        std::move(command), std::move(arguments), "main", {},
        [this](std::expected<Json, std::string> answer) { received.push_back(std::move(answer)); });
  }
};

TEST(Refusals, TextsThatThePageReceives) {
  EXPECT_EQ(platform::refusal_not_allowed("sync"), "Command sync not allowed by ACL");
  EXPECT_EQ(platform::refusal_not_allowed("plugin:store|get"),
            "Command plugin:store|get not allowed by ACL");
  EXPECT_EQ(platform::refusal_not_found("push_inf"), "Command push_inf not found");
  EXPECT_EQ(platform::refusal_missing_argument("sync", "jb"),
            "invalid args `jb` for command `sync`: command sync missing required key jb");
}

TEST(PageCall, RequiredArgumentIsAnyJsonValueThatThePagePassed) {
  Answers answers;
  const PageCall call = answers.call("sync", Json{{"jb", nullptr}, {"n", 1}});
  ASSERT_TRUE(call.json_arg("jb"));
  EXPECT_TRUE(call.json_arg("jb")->is_null());
  EXPECT_EQ(*call.json_arg("n"), 1);
  const auto missing = call.json_arg("url");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, platform::refusal_missing_argument("sync", "url"));

  for (Json arguments : {Json(), Json::array({"jb"}), Json("jb")}) {
    const PageCall odd = answers.call("sync", arguments);
    const auto result = odd.json_arg("jb");
    ASSERT_FALSE(result) << arguments.dump();
    EXPECT_EQ(result.error().message,
              "invalid args `jb` for command `sync`: command sync missing required key jb");
  }
}

TEST(PageCall, AnswersExactlyOnce) {
  Answers answers;
  {
    PageCall call = answers.call("sync", Json::object());
    std::move(call).resolve(nullptr);
    std::move(call).reject("late");  // already answered: nothing more reaches the page
  }
  {
    PageCall call = answers.call("sync", Json::object());
    std::move(call).reject("boom");
  }
  ASSERT_EQ(answers.received.size(), 2u);
  EXPECT_EQ(answers.received[0], Json(nullptr));
  EXPECT_EQ(answers.received[1], std::unexpected(std::string("boom")));
}

TEST(PageCall, ACallDroppedUnansweredIsRejected) {
  Answers answers;
  { PageCall dropped = answers.call("sync", Json::object()); }
  ASSERT_EQ(answers.received.size(), 1u);
  EXPECT_EQ(answers.received[0], std::unexpected(platform::refusal_unanswered("sync")));

  // Moving hands the duty on: only the last holder answers.
  {
    PageCall first = answers.call("push_info", Json::object());
    PageCall second = std::move(first);
    std::move(second).resolve(Json{{"ok", true}});
  }
  ASSERT_EQ(answers.received.size(), 2u);
  EXPECT_EQ(answers.received[1], Json({{"ok", true}}));

  // Assigning over a call that still owes an answer rejects it first.
  {
    PageCall target = answers.call("old", Json::object());
    target = answers.call("new", Json::object());
    std::move(target).resolve(1);
  }
  ASSERT_EQ(answers.received.size(), 4u);
  EXPECT_EQ(answers.received[2], std::unexpected(platform::refusal_unanswered("old")));
  EXPECT_EQ(answers.received[3], Json(1));
}

TEST(PageCall, ApplicationThatHasEndedIsAnError) {
  Answers answers;
  const PageCall call = answers.call("push_info", Json::object());
  EXPECT_FALSE(call.app());
}

}  // namespace
