/*
 * Sends sync calls through BridgeTestApp and compares what the page was told with what reached the
 * fake notifications, URL opener and main window. test.sync() delivers a message, settles the
 * clock and returns the single answer as text, so effects can be read right after it. A message
 * that is malformed or unknown, or whose action fails, still resolves with null; of the cases
 * here, just a missing `jb` argument rejects. The test that holds back a notification's answer
 * uses deliver() instead, since it has to look between the request and the answer.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge_test_app.h"
#include "config/product.h"
#include "platform/refusals.h"

namespace bridge {
namespace {

using platform::Json;
using platform::fake::ShownNotification;
using platform::fake::WindowOperation;
using platform::fake::WindowRequest;
using testing::BridgeTestApp;
using testing::settled;

// The title a notification falls back to when `tit` is absent or not a string.
const std::string kProduct(config::PRODUCT_NAME);

WindowRequest plain(WindowOperation operation) {
  return WindowRequest::plain(operation);
}

// One message and its expected effects. An empty vector is a check too: it says that nothing of
// that kind may happen, so a message that triggers a second action fails its case.
struct SyncCase {
  std::string what;
  Json arguments;  // the call's arguments, `jb` among them
  std::vector<ShownNotification> shown;
  std::vector<std::string> opened;
  // What reaches the main window when there is one.
  std::vector<WindowRequest> requests;
  // Compared with the text from settled(), so this is the JSON value null as dumped, and a
  // rejection carries the "rejected: " prefix.
  std::string reply = "null";
};

Json jb(Json message) {
  return Json{{"jb", std::move(message)}};
}

// The builders below fill SyncCase by position: shown, opened, requests, then reply. Reordering
// those fields would move expectations to the wrong fake, or stop compiling where the types
// differ.
SyncCase nothing(std::string what, Json arguments) {
  return {std::move(what), std::move(arguments), {}, {}, {}};
}

SyncCase rejected(std::string what, Json arguments, std::string error) {
  return {std::move(what), std::move(arguments), {}, {}, {}, "rejected: " + error};
}

// The inner braces make one notification of title and body, the outer ones the list that holds it.
SyncCase shows(std::string what, Json arguments, std::string title, std::string body) {
  return {std::move(what), std::move(arguments), {{std::move(title), std::move(body)}}, {}, {}};
}

SyncCase opens(std::string what, Json arguments, std::string address) {
  return {std::move(what), std::move(arguments), {}, {std::move(address)}, {}};
}

SyncCase requests(std::string what, Json arguments, WindowRequest request) {
  return {std::move(what), std::move(arguments), {}, {}, {std::move(request)}};
}

TEST(SyncCommandTest, PerformsTheOneActionThatTheMessageNames) {
  // Tells an absent `jb` from an unusable one: without the key the call is rejected with this
  // text, while `jb` set to null, a string or an array resolves with null and does nothing.
  const std::string missing_jb = platform::refusal_missing_argument("sync", "jb");
  const WindowRequest protect_on = WindowRequest::content_protected(true);
  const WindowRequest protect_off = WindowRequest::content_protected(false);
  // Field values are matched by type, without conversion. `tit` 5 is no string, so the product
  // name is shown, but `tit` "" is one and stays an empty title. Likewise `enable` turns
  // protection on just for the boolean true; 1, "true" and [true] turn it off, as does leaving it
  // out, and the request is still made.
  const SyncCase cases[] = {
      rejected("no jb", Json::object(), missing_jb),
      rejected("only other arguments",
               Json{{"JB", {{"gbn", "noti"}}}, {"message", {{"gbn", "mini"}}}}, missing_jb),
      nothing("jb null", jb(nullptr)),
      nothing("jb a string", jb("noti")),
      nothing("jb a number", jb(5)),
      nothing("jb an array", jb(Json::array({Json{{"gbn", "noti"}}}))),
      nothing("jb an empty object", jb(Json::object())),
      nothing("jb without gbn", jb({{"tit", "t"}, {"url", "https://www.example.test/"}})),

      nothing("gbn in capitals", jb({{"gbn", "NOTI"}})),
      nothing("gbn capitalised", jb({{"gbn", "Mini"}})),
      nothing("gbn with a leading blank", jb({{"gbn", " maxi"}})),
      nothing("gbn with a trailing blank", jb({{"gbn", "quit "}})),
      nothing("gbn with a newline", jb({{"gbn", "close\n"}})),
      nothing("gbn in another spelling", jb({{"gbn", "content_protection"}, {"enable", true}})),
      nothing("gbn in camel case", jb({{"gbn", "contentProtection"}, {"enable", true}})),
      nothing("gbn empty", jb({{"gbn", ""}})),
      nothing("gbn unknown", jb({{"gbn", "x"}})),
      nothing("gbn a number", jb({{"gbn", 5}})),
      nothing("gbn a boolean", jb({{"gbn", true}})),
      nothing("gbn null", jb({{"gbn", nullptr}})),
      nothing("gbn an array", jb({{"gbn", Json::array({"noti"})}})),
      nothing("gbn an object", jb({{"gbn", {{"gbn", "noti"}}}})),

      shows("noti alone", jb({{"gbn", "noti"}}), kProduct, ""),
      shows("noti with title and body", jb({{"gbn", "noti"}, {"tit", "새 글"}, {"msg", "본문"}}),
            "새 글", "본문"),
      shows("noti with a numeric title", jb({{"gbn", "noti"}, {"tit", 5}, {"msg", "a"}}), kProduct,
            "a"),
      shows("noti with fields of other types",
            jb({{"gbn", "noti"}, {"tit", Json::array({"t"})}, {"msg", {{"text", "b"}}}}), kProduct,
            ""),
      shows("noti with null fields", jb({{"gbn", "noti"}, {"tit", nullptr}, {"msg", nullptr}}),
            kProduct, ""),
      shows("noti with empty texts", jb({{"gbn", "noti"}, {"tit", ""}, {"msg", ""}}), "", ""),

      opens("open", jb({{"gbn", "open"}, {"url", "https://www.example.test/a?b=1#c"}}),
            "https://www.example.test/a?b=1#c"),
      nothing("open without url", jb({{"gbn", "open"}})),
      nothing("open with a numeric url", jb({{"gbn", "open"}, {"url", 5}})),
      nothing("open with a null url", jb({{"gbn", "open"}, {"url", nullptr}})),
      nothing("open with an array url",
              jb({{"gbn", "open"}, {"url", Json::array({"https://www.example.test/"})}})),
      nothing("open with an object url",
              jb({{"gbn", "open"}, {"url", {{"href", "https://www.example.test/"}}}})),

      requests("maxi", jb({{"gbn", "maxi"}}), plain(WindowOperation::maximize)),
      requests("mini", jb({{"gbn", "mini"}}), plain(WindowOperation::minimize)),
      requests("quit", jb({{"gbn", "quit"}}), plain(WindowOperation::hide)),
      requests("close", jb({{"gbn", "close"}}), plain(WindowOperation::hide)),
      requests("other fields are ignored",
               jb({{"gbn", "mini"},
                   {"tit", "t"},
                   {"url", "https://www.example.test/"},
                   {"enable", true}}),
               plain(WindowOperation::minimize)),

      requests("contentprotection, enable true",
               jb({{"gbn", "contentprotection"}, {"enable", true}}), protect_on),
      requests("contentprotection without enable", jb({{"gbn", "contentprotection"}}), protect_off),
      requests("contentprotection, enable false",
               jb({{"gbn", "contentprotection"}, {"enable", false}}), protect_off),
      requests("contentprotection, enable \"true\"",
               jb({{"gbn", "contentprotection"}, {"enable", "true"}}), protect_off),
      requests("contentprotection, enable 1", jb({{"gbn", "contentprotection"}, {"enable", 1}}),
               protect_off),
      requests("contentprotection, enable [true]",
               jb({{"gbn", "contentprotection"}, {"enable", Json::array({true})}}), protect_off),
  };
  // The second pass runs the same table without a main window. Replies, notifications and opened
  // addresses must not change, so a window action that finds no window is dropped and the page
  // gets null all the same.
  for (const bool with_window : {true, false}) {
    for (const SyncCase& c : cases) {
      const std::string what = c.what + (with_window ? "" : ", no main window");
      // A new application for each case keeps the recorded effects of one message out of the next
      // one's comparison.
      BridgeTestApp test;
      const auto window = with_window ? test.open_main_window() : nullptr;

      EXPECT_EQ(test.sync(c.arguments), c.reply) << what;

      EXPECT_EQ(test.app->fake_notifications().shown(), c.shown) << what;
      EXPECT_EQ(test.app->fake_url_opener().opened(), c.opened) << what;
      if (window) {
        EXPECT_EQ(window->requests(), c.requests) << what;
      }
      // Matters most for "quit" and "close": both hide the window, and neither may end the
      // application.
      EXPECT_FALSE(test.app->exit_code()) << what;
    }
  }
}

// "open" hands over the address as the URL parser serialises it, and only for the schemes
// that a browser, a mail program or a phone program opens.
void expect_opened(const std::string& url, const std::optional<std::string>& opened) {
  BridgeTestApp test;
  // The reply is null whether the address was opened or refused, so the page cannot tell the two
  // apart; the opener's record is what separates them.
  EXPECT_EQ(test.sync(jb({{"gbn", "open"}, {"url", url}})), "null") << url;
  // No expected address means an empty record, not a record of an empty string.
  const auto expected = opened ? std::vector<std::string>{*opened} : std::vector<std::string>{};
  EXPECT_EQ(test.app->fake_url_opener().opened(), expected) << url;
}

TEST(SyncCommandTest, OpensWebMailAndPhoneAddressesOnly) {
  // The second value is what the opener must receive, or nullopt when it must not be asked.
  // Parsing lowercases scheme and host, drops the default port 443 but keeps 8443, and resolves
  // "/x/../y" to "/y"; the part after "mailto:" keeps its capitals. Refused texts include relative
  // ones with no scheme, a Windows path, whose "C:" reads as a scheme that is not admitted, and
  // https addresses that do not parse, such as one with port 99999, above the limit of 65535.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"https://www.example.test/a?b=1#c", "https://www.example.test/a?b=1#c"},
      {"http://www.example.test/", "http://www.example.test/"},
      {"HTTPS://WWW.Example.TEST", "https://www.example.test/"},
      {"  https://www.example.test/a b\t", "https://www.example.test/a%20b"},
      {"https://www.example.test:443/x/../y", "https://www.example.test/y"},
      {"https://www.example.test:8443/", "https://www.example.test:8443/"},
      {"https://例え.テスト/경로", "https://xn--r8jz45g.xn--zckzah/%EA%B2%BD%EB%A1%9C"},
      {"https://xn--a.test/", std::nullopt},
      {"mailto:x@example.test", "mailto:x@example.test"},
      {"MAILTO:Someone@Example.test?subject=hi", "mailto:Someone@Example.test?subject=hi"},
      {"tel:+82-2-123", "tel:+82-2-123"},
      {"tel:021234567", "tel:021234567"},
      {"/app", std::nullopt},
      {"app/page.html", std::nullopt},
      {"//www.example.test/", std::nullopt},
      {"www.example.test", std::nullopt},
      {"?x=1", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"C:\\Windows\\System32\\calc.exe", std::nullopt},
      {"~/notes.txt", std::nullopt},
      {"calc.exe", std::nullopt},
      {"notepad", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"FILE:///C:/Windows/System32/calc.exe", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"data:text/html,<b>x</b>", std::nullopt},
      {"ftp://ftp.example.test/", std::nullopt},
      {"about:blank", std::nullopt},
      {"ms-settings:privacy", std::nullopt},
      {"https://", std::nullopt},
      {"http://exa mple.test/", std::nullopt},
      {"https://www.example.test:99999/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [url, opened] : cases)
    expect_opened(url, opened);
}

// "maxi" is a toggle that follows the window's own state: the first call finds it not maximised
// and maximises it, the second finds it maximised and restores it.
TEST(SyncCommandTest, MaxiTwiceMaximisesThenRestores) {
  BridgeTestApp test;
  const auto window = test.open_main_window();

  EXPECT_EQ(test.sync(jb({{"gbn", "maxi"}})), "null");
  EXPECT_TRUE(window->state().maximized);
  test.app->clock().advance(std::chrono::seconds(1));
  EXPECT_EQ(test.sync(jb({{"gbn", "maxi"}})), "null");
  EXPECT_FALSE(window->state().maximized);

  // The state query made before each request does not show up here; requests() lists just the two
  // changes.
  EXPECT_EQ(window->requests(),
            (std::vector{plain(WindowOperation::maximize), plain(WindowOperation::unmaximize)}));
}

TEST(SyncCommandTest, MaxiMaximisesAWindowThatCannotTellItsState) {
  BridgeTestApp test;
  const auto window = test.open_main_window();
  // The window really is maximised, so a working query would lead to unmaximize. With the query
  // failing, the expected maximize shows that an unknown state is treated as not maximised.
  window->edit_state([](platform::fake::FakeWindowState& state) { state.maximized = true; });
  window->fail(WindowOperation::is_maximized);

  EXPECT_EQ(test.sync(jb({{"gbn", "maxi"}})), "null");
  EXPECT_EQ(window->requests(), std::vector{plain(WindowOperation::maximize)});
}

TEST(SyncCommandTest, FailedActionsAreDroppedAndThePageStillGetsNull) {
  BridgeTestApp test;
  const auto window = test.open_main_window();
  // Starting out maximised sends "maxi" down the unmaximize branch. That request fails as well,
  // and the list at the end expects it in place of maximize.
  window->edit_state([](platform::fake::FakeWindowState& state) { state.maximized = true; });
  for (const auto operation :
       {WindowOperation::maximize, WindowOperation::unmaximize, WindowOperation::minimize,
        WindowOperation::hide, WindowOperation::set_content_protected})
    window->fail(operation);
  test.app->fake_notifications().fail_with("no notification daemon");
  test.app->fake_url_opener().fail_with("no default handler");

  for (const char* gbn : {"noti", "open", "maxi", "mini", "quit", "close", "contentprotection"}) {
    // The same `url` and `enable` go with each action; "open" and "contentprotection" use them and
    // the others ignore them.
    EXPECT_EQ(test.sync(jb({{"gbn", gbn}, {"url", "https://www.example.test/"}, {"enable", true}})),
              "null")
        << gbn;
  }
  // The fakes record a request even when they are set to fail it, so a count of 1 shows that the
  // action was tried once and not repeated after its failure.
  EXPECT_EQ(test.app->fake_notifications().shown().size(), 1u);
  EXPECT_EQ(test.app->fake_url_opener().opened().size(), 1u);
  // Hide appears twice because "quit" and "close" each ask for it, in the order of the loop above.
  EXPECT_EQ(window->requests(),
            (std::vector{plain(WindowOperation::unmaximize), plain(WindowOperation::minimize),
                         plain(WindowOperation::hide), plain(WindowOperation::hide),
                         WindowRequest::content_protected(true)}));
}

TEST(SyncCommandTest, AnswersOnceTheNotificationHasAnsweredAndNullAlsoWhenItsAnswerIsLost) {
  for (const bool answered : {true, false}) {
    BridgeTestApp test;
    auto& notifications = test.app->fake_notifications();
    // Has to be set before the call is delivered, or the notification could answer at once and
    // leave nothing to take.
    notifications.hold_answers(true);
    EXPECT_TRUE(test.deliver("sync", jb({{"gbn", "noti"}})));

    std::vector<platform::Notifications::Done> held;
    // The request may come from another thread, so the loop polls in real time, not on the fake
    // clock. The deadline turns a request that never comes into a failed assertion instead of a
    // hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (held.empty() && std::chrono::steady_clock::now() < deadline) {
      held = notifications.take_held();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(held.size(), 1u) << "the notification was never asked for";
    // The notification has been asked for but has not answered, so the page must still be waiting;
    // an answer here would mean that sync does not wait for the outcome.
    EXPECT_TRUE(test.answers->all().empty()) << "answered before the notification did";

    if (answered) {
      held.front()(platform::Result<void>());
    }
    // In the second pass this destroys the callback without its ever having been called. The call
    // must notice that and still resolve, or the page's promise would stay pending. In the first
    // pass the callback has already run, and dropping it must not add a second answer.
    held.clear();  // an answer still held here is lost
    test.app->clock().settle();

    const auto answers = test.answers->all();
    ASSERT_EQ(answers.size(), 1u) << answered;
    EXPECT_EQ(settled(answers[0].outcome), "null") << answered;
  }
}

TEST(SyncCommandTest, LooksTheMainWindowUpOnEveryCall) {
  BridgeTestApp test;
  const auto first = test.open_main_window();
  EXPECT_EQ(test.sync(jb({{"gbn", "mini"}})), "null");

  // The window goes; a later one under the same label is the one that later calls reach.
  test.app->fire_window_event(first, {.kind = platform::WindowEventKind::close_requested});
  ASSERT_FALSE(test.app->window_get("main"));
  // With no window under the label this call reaches nothing, yet the page gets null as usual.
  EXPECT_EQ(test.sync(jb({{"gbn", "mini"}})), "null");
  const auto second = test.open_main_window();
  EXPECT_EQ(test.sync(jb({{"gbn", "mini"}})), "null");

  // Three calls leave one request on each window: the first call's on the old one, none for the
  // call in between, the third call's on the new one. A window remembered from the first call
  // would collect the later requests as well.
  EXPECT_EQ(first->requests(), std::vector{plain(WindowOperation::minimize)});
  EXPECT_EQ(second->requests(), std::vector{plain(WindowOperation::minimize)});
}

}  // namespace
}  // namespace bridge
