#include "push/push_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "config/product.h"
#include "config/service_urls.h"
#include "platform/fake/fake_app.h"

namespace {

using namespace std::chrono_literals;

using platform::HttpErrorKind;
using platform::Json;
using platform::fake::AppOperation;
using platform::fake::FakeHttpAnswer;
using platform::fake::ShownNotification;

constexpr const char* kToken = "VelPushToken[0123456789abcdef0123456789abcdef]";
const std::string kProduct(config::PRODUCT_NAME);

FakeHttpAnswer answer(const Json& body, int status = 200) {
  return FakeHttpAnswer::respond(status, body.dump());
}

// An accepted answer with one message and `last`.
Json one_message(Json last) {
  return {{"RTN", "OK"}, {"items", {{{"title", "t"}, {"body", "b"}}}}, {"last", std::move(last)}};
}

// The poller on a fake application whose settings file a test writes before the start.
class PushLoopTest : public ::testing::Test {
 protected:
  void write_settings(const Json& settings) const {
    std::ofstream(app_->data_folder() / "settings.json") << settings.dump();
  }
  // The settings file with a known token and, when given, pushSeq.
  void write_token_and_seq(std::optional<Json> push_seq = std::nullopt) const {
    Json settings = {{"pushToken", kToken}};
    if (push_seq)
      settings["pushSeq"] = *push_seq;
    write_settings(settings);
  }
  std::optional<Json> saved() const {
    std::ifstream file(app_->data_folder() / "settings.json");
    if (!file)
      return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return Json::parse(text.str(), nullptr, false);
  }
  std::optional<Json> saved_push_seq() const {
    const std::optional<Json> settings = saved();
    if (!settings || !settings->is_object() || !settings->contains("pushSeq"))
      return std::nullopt;
    return (*settings)["pushSeq"];
  }
  std::size_t times_push_seq_set() const {
    std::size_t count = 0;
    for (const auto& change : app_->store_changes())
      count += change.key == "pushSeq" ? 1 : 0;
    return count;
  }

  void script(std::vector<FakeHttpAnswer> answers) {
    app_->fake_http().script(std::string(config::PUSH_URL), std::move(answers));
  }

  void start() {
    app_->runtime()
        .spawn([app = std::weak_ptr<platform::App>(app_)](platform::TaskContext& context) {
          return push::push_loop(app, context);
        })
        .detach();
    app_->clock().settle();
    started_ = app_->clock().now();
  }
  // Runs the first cycle and then `more` cycles of an answer that came at once.
  void run_cycles(int more = 0) {
    app_->clock().advance(push::PUSH_START_DELAY);
    for (int cycle = 0; cycle < more; ++cycle)
      app_->clock().advance(push::PUSH_POLL_INTERVAL);
  }

  std::vector<platform::fake::FakeHttpExchange> requests() const {
    return app_->fake_http().exchanges();
  }
  std::int64_t since_of(std::size_t request) const {
    return Json::parse(requests().at(request).request.body)["since"].get<std::int64_t>();
  }
  // When each request went out, from the start of the task.
  std::vector<std::chrono::seconds> request_times() const {
    std::vector<std::chrono::seconds> times;
    for (const auto& exchange : requests())
      times.push_back(
          std::chrono::duration_cast<std::chrono::seconds>(exchange.sent_at - started_));
    return times;
  }
  std::vector<ShownNotification> shown() const { return app_->fake_notifications().shown(); }

  std::shared_ptr<platform::fake::FakeApp> app_ = platform::fake::FakeApp::create();
  platform::Clock::TimePoint started_{};
};

TEST_F(PushLoopTest, FirstPollOfAFreshInstallationGoesOutFiveSecondsAfterTheToken) {
  start();
  const std::optional<Json> settings = saved();
  ASSERT_TRUE(settings && settings->contains("pushToken"));
  const std::string token = (*settings)["pushToken"].get<std::string>();

  app_->clock().advance(push::PUSH_START_DELAY - 1ms);
  EXPECT_TRUE(requests().empty());
  app_->clock().advance(1ms);

  ASSERT_EQ(requests().size(), 1u);
  const auto sent = requests()[0];
  EXPECT_EQ(sent.request.method, platform::HttpMethod::post);
  EXPECT_EQ(sent.request.url, config::PUSH_URL);
  EXPECT_EQ(sent.request.body, R"({"since":0,"token":")" + token + R"("})");
  EXPECT_EQ(sent.request.headers, (std::vector<platform::HttpHeader>{
                                      {"Content-Type", "application/json"}, {"Accept", "*/*"}}));
  EXPECT_EQ(sent.client.user_agent, "VelmorDesktop");
  EXPECT_EQ(sent.client.timeout, std::chrono::milliseconds(15'000));
  EXPECT_EQ(sent.client.max_body_bytes, 4u * 1024 * 1024);
  EXPECT_EQ(app_->fake_http().clients().size(), 1u);
}

TEST_F(PushLoopTest, NextPollComesThirtySecondsAfterTheEndOfEachCycle) {
  write_token_and_seq();
  script({
      answer({{"RTN", "NONE"}}),
      // Never answers: the client's 15 s time-out ends the cycle.
      FakeHttpAnswer::never(),
      FakeHttpAnswer::respond(200, R"({"RTN":"NONE"})", {}, 3s),
      FakeHttpAnswer::fail(HttpErrorKind::no_connection),
      answer({{"RTN", "NONE"}}),
  });
  start();

  app_->clock().advance(5s + 30s + 15s + 30s + 3s + 30s + 30s);

  using std::chrono::seconds;
  EXPECT_EQ(request_times(), (std::vector<seconds>{seconds(5), seconds(35), seconds(80),
                                                   seconds(113), seconds(143)}));
  app_->clock().advance(29s);
  EXPECT_EQ(requests().size(), 5u);  // never two at once, and nothing early
}

TEST_F(PushLoopTest, ShowsEveryMessageInOrderWithinTheCycleAndStoresLast) {
  write_token_and_seq();
  // A 500 is not a failure: the body decides.
  script({answer({{"RTN", "OK"},
                  {"items",
                   {{{"title", "a"}, {"body", "b"}},
                    {{"title", "c"}, {"body", "d"}},
                    {{"title", "e"}, {"body", "f"}}}},
                  {"last", 7}},
                 500),
          answer({{"RTN", "NONE"}})});
  start();

  run_cycles();
  EXPECT_EQ(shown(), (std::vector<ShownNotification>{{"a", "b"}, {"c", "d"}, {"e", "f"}}));
  EXPECT_EQ(saved_push_seq(), Json(7));

  run_cycles(1);
  EXPECT_EQ(since_of(1), 7);
  EXPECT_EQ(shown().size(), 3u);
}

TEST_F(PushLoopTest, SinceIsReadAfreshEveryCycle) {
  write_token_and_seq(Json(4));
  start();
  run_cycles();
  (*app_->settings().open("settings.json"))->set("pushSeq", 11);
  run_cycles(1);

  EXPECT_EQ(since_of(0), 4);
  EXPECT_EQ(since_of(1), 11);
}

// How an answer that reaches the client is handled; each row runs one cycle with pushSeq 5
// stored, then looks at what it showed and stored and at the next request.
struct AnswerCase {
  const char* name;
  FakeHttpAnswer first;
  std::vector<ShownNotification> shown;
  std::int64_t next_since;
};

class PushAnswerTest : public PushLoopTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PushAnswerTest, ShowsAndStoresWhatTheAnswerGives) {
  write_token_and_seq(Json(5));
  script({GetParam().first, answer({{"RTN", "NONE"}})});
  start();

  run_cycles(1);

  EXPECT_EQ(shown(), GetParam().shown);
  EXPECT_EQ(saved_push_seq(), Json(GetParam().next_since));
  EXPECT_EQ(times_push_seq_set(), GetParam().next_since == 5 ? 0u : 1u);
  ASSERT_EQ(requests().size(), 2u);
  EXPECT_EQ(since_of(1), GetParam().next_since);
}

const std::vector<ShownNotification> kOneMessage = {{"t", "b"}};

INSTANTIATE_TEST_SUITE_P(
    FailuresAndRtn, PushAnswerTest,
    ::testing::Values(
        AnswerCase{"transport_error", FakeHttpAnswer::fail(HttpErrorKind::no_connection), {}, 5},
        AnswerCase{"tls_failure", FakeHttpAnswer::fail(HttpErrorKind::tls), {}, 5},
        AnswerCase{"body_too_large", FakeHttpAnswer::fail(HttpErrorKind::too_large), {}, 5},
        AnswerCase{"status_500_is_read", answer(one_message(7), 500), kOneMessage, 7},
        AnswerCase{"status_404_is_read", answer(one_message(7), 404), kOneMessage, 7},
        AnswerCase{"body_not_json", FakeHttpAnswer::respond(200, "<html>busy</html>"), {}, 5},
        AnswerCase{"body_empty", FakeHttpAnswer::respond(200, ""), {}, 5},
        AnswerCase{"body_two_values", FakeHttpAnswer::respond(200, R"({"RTN":"OK"} {})"), {}, 5},
        AnswerCase{
            "body_nested_too_deep",
            FakeHttpAnswer::respond(200, R"({"RTN":"OK","last":7,"x":)" + std::string(200, '[') +
                                             std::string(200, ']') + "}"),
            {},
            5},
        AnswerCase{"rtn_lower_case", answer({{"RTN", "ok"}, {"items", {"x"}}, {"last", 7}}), {}, 5},
        AnswerCase{
            "rtn_trailing_space", answer({{"RTN", "OK "}, {"items", {"x"}}, {"last", 7}}), {}, 5},
        AnswerCase{"rtn_true", answer({{"RTN", true}, {"items", {"x"}}, {"last", 7}}), {}, 5},
        AnswerCase{"rtn_absent", answer({{"items", {"x"}}, {"last", 7}}), {}, 5},
        AnswerCase{"rtn_in_an_array", answer({{"RTN", {"OK"}}, {"last", 7}}), {}, 5},
        AnswerCase{"answer_an_array", answer(Json::array({one_message(7)})), {}, 5},
        AnswerCase{"answer_the_string_ok", answer("OK"), {}, 5},
        AnswerCase{"items_absent", answer({{"RTN", "OK"}, {"last", 7}}), {}, 7},
        AnswerCase{"items_an_object",
                   answer({{"RTN", "OK"}, {"items", {{"title", "t"}}}, {"last", 7}}),
                   {},
                   7},
        AnswerCase{"items_a_string", answer({{"RTN", "OK"}, {"items", "t"}, {"last", 7}}), {}, 7}),
    [](const auto& info) { return std::string(info.param.name); });

// `last` of an accepted answer, with pushSeq 5 stored.
INSTANTIATE_TEST_SUITE_P(
    Last, PushAnswerTest,
    ::testing::Values(
        AnswerCase{"larger", answer(one_message(7)), kOneMessage, 7},
        AnswerCase{"smaller", answer(one_message(3)), kOneMessage, 3},
        AnswerCase{"negative", answer(one_message(-4)), kOneMessage, -4},
        AnswerCase{"lowest", answer(one_message(std::numeric_limits<std::int64_t>::min())),
                   kOneMessage, std::numeric_limits<std::int64_t>::min()},
        AnswerCase{"highest", answer(one_message(std::numeric_limits<std::int64_t>::max())),
                   kOneMessage, std::numeric_limits<std::int64_t>::max()},
        AnswerCase{"equal_to_since", answer(one_message(5)), kOneMessage, 5},
        AnswerCase{"with_a_fraction", answer(one_message(7.0)), kOneMessage, 5},
        AnswerCase{"with_an_exponent",
                   FakeHttpAnswer::respond(200, R"({"RTN":"OK","items":[],"last":1e3})"),
                   {},
                   5},
        AnswerCase{"a_string", answer(one_message("7")), kOneMessage, 5},
        AnswerCase{"null", answer(one_message(nullptr)), kOneMessage, 5},
        AnswerCase{"true", answer(one_message(true)), kOneMessage, 5},
        AnswerCase{
            "past_the_range",
            FakeHttpAnswer::respond(200, R"({"RTN":"OK","items":[],"last":9223372036854775808})"),
            {},
            5},
        AnswerCase{"absent", answer({{"RTN", "OK"}, {"items", Json::array()}}), {}, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PushLoopTest, EachElementOfItemsGivesOneNotificationInOrder) {
  write_token_and_seq();
  script({answer({{"RTN", "OK"},
                  {"items",
                   {
                       {{"title", "a"}, {"body", "b"}},
                       {{"title", ""}, {"body", "empty title stays empty"}},
                       {{"title", 5}, {"body", nullptr}},
                       {{"body", "no title"}},
                       {{"title", "no body"}},
                       {{"title", {"x"}}, {"body", {{"nested", 1}}}},
                       "a string",
                       12,
                       nullptr,
                       Json::array(),
                       {{"Title", "wrong case"}, {"BODY", "wrong case"}, {"extra", 1}},
                   }}})});
  start();

  run_cycles();

  EXPECT_EQ(shown(), (std::vector<ShownNotification>{
                         {"a", "b"},
                         {"", "empty title stays empty"},
                         {kProduct, ""},
                         {kProduct, "no title"},
                         {"no body", ""},
                         {kProduct, ""},
                         {kProduct, ""},
                         {kProduct, ""},
                         {kProduct, ""},
                         {kProduct, ""},
                         {kProduct, ""},
                     }));
}

TEST_F(PushLoopTest, ANotificationThatCannotBeShownIsPassedOver) {
  write_token_and_seq(Json(5));
  script({answer({{"RTN", "OK"}, {"items", {{{"title", "a"}}, {{"title", "b"}}}}, {"last", 6}})});
  app_->fake_notifications().fail_with("no daemon");
  start();

  run_cycles();

  EXPECT_EQ(shown(), (std::vector<ShownNotification>{{"a", ""}, {"b", ""}}));
  EXPECT_EQ(saved_push_seq(), Json(6));
}

struct StoredSeqCase {
  const char* name;
  // The settings file's pushSeq member as written, none for no member.
  std::optional<std::string> stored;
  std::string since_text;
};

class StoredSeqTest : public PushLoopTest, public ::testing::WithParamInterface<StoredSeqCase> {};

TEST_P(StoredSeqTest, GivesSince) {
  std::string settings = std::string(R"({"pushToken":")") + kToken + "\"";
  if (GetParam().stored)
    settings += R"(,"pushSeq":)" + *GetParam().stored;
  std::ofstream(app_->data_folder() / "settings.json") << settings << "}";
  start();

  run_cycles();

  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].request.body,
            R"({"since":)" + GetParam().since_text + R"(,"token":")" + kToken + R"("})");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredSeqTest,
    ::testing::Values(StoredSeqCase{"absent", std::nullopt, "0"},
                      StoredSeqCase{"positive", "3", "3"}, StoredSeqCase{"negative", "-12", "-12"},
                      StoredSeqCase{"highest", "9223372036854775807", "9223372036854775807"},
                      StoredSeqCase{"lowest", "-9223372036854775808", "-9223372036854775808"},
                      StoredSeqCase{"past_the_range", "9223372036854775808", "0"},
                      StoredSeqCase{"below_the_range", "-9223372036854775809", "0"},
                      StoredSeqCase{"fraction", "3.5", "0"},
                      StoredSeqCase{"whole_fraction", "3.0", "0"},
                      StoredSeqCase{"exponent", "1e2", "0"}, StoredSeqCase{"string", R"("3")", "0"},
                      StoredSeqCase{"null", "null", "0"}, StoredSeqCase{"boolean", "true", "0"},
                      StoredSeqCase{"object", R"({"seq":3})", "0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PushLoopTest, AStoreThatCannotBeOpenedWhenReadingGivesSinceZero) {
  write_token_and_seq(Json(9));
  script({answer({{"RTN", "NONE"}})});
  start();
  app_->fail(AppOperation::settings_open);

  run_cycles();

  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(since_of(0), 0);
}

TEST_F(PushLoopTest, AStoreThatCannotBeOpenedWhenStoringSendsTheOldValueAgain) {
  write_token_and_seq(Json(5));
  // Answered a second after the request, so the store can fail in between.
  script({FakeHttpAnswer::respond(200, one_message(7).dump(), {}, 1s), answer({{"RTN", "NONE"}})});
  start();
  app_->clock().advance(push::PUSH_START_DELAY);
  app_->fail(AppOperation::settings_open);
  app_->clock().advance(1s);
  app_->succeed(AppOperation::settings_open);

  app_->clock().advance(push::PUSH_POLL_INTERVAL);

  EXPECT_EQ(shown(), kOneMessage);
  EXPECT_EQ(times_push_seq_set(), 0u);
  EXPECT_EQ(saved_push_seq(), Json(5));
  ASSERT_EQ(requests().size(), 2u);
  EXPECT_EQ(since_of(1), 5);
}

TEST_F(PushLoopTest, AFailedSaveKeepsTheValueInTheStoreForTheNextCycle) {
  // A folder where the file should be: every save fails, and the store starts empty.
  std::filesystem::create_directory(app_->data_folder() / "settings.json");
  script({answer(one_message(7)), answer({{"RTN", "NONE"}})});
  start();

  run_cycles(1);

  EXPECT_EQ(shown(), kOneMessage);
  ASSERT_EQ(requests().size(), 2u);
  EXPECT_EQ(since_of(1), 7);
  EXPECT_TRUE(std::filesystem::is_directory(app_->data_folder() / "settings.json"));
}

TEST_F(PushLoopTest, WithoutATokenTheTaskEndsBeforeAnyWait) {
  app_ = platform::fake::FakeApp::create(platform::fake::DataFolder::unresolvable);
  script({answer({{"RTN", "NONE"}})});
  start();

  EXPECT_EQ(app_->clock().live_tasks(), 0u);
  app_->clock().advance(10min);
  EXPECT_TRUE(requests().empty());
}

TEST_F(PushLoopTest, WithoutAClientTheTaskEndsBeforeTakingAToken) {
  app_->fail(AppOperation::http_client_create);
  script({answer({{"RTN", "NONE"}})});
  start();

  EXPECT_EQ(app_->clock().live_tasks(), 0u);
  app_->clock().advance(10min);
  EXPECT_TRUE(requests().empty());
  EXPECT_FALSE(saved());  // no token was made or stored
}

}  // namespace
