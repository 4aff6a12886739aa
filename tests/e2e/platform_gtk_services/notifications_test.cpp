#include "notifications.h"

#include <gtest/gtest.h>
#include <libnotify/notify.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "fake_notification_daemon.h"

namespace velmor_test {
namespace {

using namespace std::chrono_literals;
using platform::gtk::LibnotifyNotifications;

std::unique_ptr<LibnotifyNotifications> notifications(
    std::chrono::milliseconds bound = LibnotifyNotifications::default_reply_bound) {
  auto created = LibnotifyNotifications::create("누리온빛", bound);
  EXPECT_TRUE(created) << created.error().message;
  return created ? std::move(*created) : nullptr;
}

TEST(LibnotifyNotificationsTest, ReachTheDaemonWithTitleBodyAndApplicationName) {
  FakeNotificationDaemon daemon;
  auto service = notifications();
  ASSERT_TRUE(service);

  const std::vector<std::pair<std::string, std::string>> sent{{"새 메시지", "안녕하세요 <b>&</b>"},
                                                              {"누리온빛", ""}};
  for (const auto& [title, body] : sent) {
    auto shown = service->show_and_wait(title, body);
    EXPECT_TRUE(shown) << shown.error().message;
  }
  ASSERT_TRUE(daemon.wait_for(sent.size(), 5s));
  const std::vector<ReceivedNotification> received = daemon.received();
  ASSERT_EQ(received.size(), sent.size());
  for (std::size_t index = 0; index < sent.size(); ++index) {
    EXPECT_EQ(received[index].app_name, "누리온빛");
    EXPECT_EQ(received[index].summary, sent[index].first);
    EXPECT_EQ(received[index].body, sent[index].second);
  }
}

TEST(LibnotifyNotificationsTest, BodyGoesEscapedToADaemonThatReadsMarkup) {
  FakeNotificationDaemon daemon(DaemonReplies::at_once, DaemonMarkup::body);
  auto service = notifications();
  ASSERT_TRUE(service);
  auto shown = service->show_and_wait("<i>새 메시지</i>", "5 < 6 & <b>굵게</b>");
  EXPECT_TRUE(shown) << shown.error().message;
  ASSERT_TRUE(daemon.wait_for(1, 5s));
  EXPECT_EQ(daemon.received()[0].summary, "<i>새 메시지</i>");
  EXPECT_EQ(daemon.received()[0].body, "5 &lt; 6 &amp; &lt;b&gt;굵게&lt;/b&gt;");
}

TEST(LibnotifyNotificationsTest, AnyThreadMayShowAtTheSameTime) {
  FakeNotificationDaemon daemon;
  auto service = notifications();
  ASSERT_TRUE(service);
  constexpr int callers = 4;
  std::vector<std::thread> threads;
  std::atomic<int> failures = 0;
  for (int caller = 0; caller < callers; ++caller) {
    threads.emplace_back([&, caller] {
      if (!service->show_and_wait("title " + std::to_string(caller), "body")) {
        ++failures;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(daemon.wait_for(callers, 5s));
  EXPECT_EQ(daemon.received().size(), static_cast<std::size_t>(callers));
}

TEST(LibnotifyNotificationsTest, WithoutADaemonShowFails) {
  auto service = notifications();
  ASSERT_TRUE(service);
  auto shown = service->show_and_wait("title", "body");
  EXPECT_FALSE(shown);
}

TEST(LibnotifyNotificationsTest, ADaemonThatNeverAnswersFailsTheCallerWithinTheBound) {
  auto service = notifications(300ms);
  ASSERT_TRUE(service);
  FakeNotificationDaemon daemon(DaemonReplies::never);
  const auto started = std::chrono::steady_clock::now();
  auto shown = service->show_and_wait("title", "body");
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(shown);
  if (!shown) {
    EXPECT_NE(shown.error().message.find("did not answer"), std::string::npos)
        << shown.error().message;
  }
  // Far below libnotify's own 25 s: the caller never waits for the daemon itself.
  EXPECT_LT(waited, 20s);
  // A caller that comes while the first call still hangs is bounded too, and its
  // notification is never shown late.
  EXPECT_FALSE(service->show_and_wait("second", "body"));
  EXPECT_TRUE(daemon.wait_for(1, 5s));
  EXPECT_EQ(daemon.received().size(), 1u);
}

TEST(LibnotifyNotificationsTest, GoingAwayDoesNotWaitForADaemonThatNeverAnswers) {
  auto daemon = std::make_unique<FakeNotificationDaemon>(DaemonReplies::never);
  auto service = notifications(300ms);
  ASSERT_TRUE(service);
  EXPECT_FALSE(service->show_and_wait("title", "body"));

  const auto started = std::chrono::steady_clock::now();
  service.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s)
      << "the program's exit would wait for libnotify's own timeout";

  // Once the daemon leaves, the call left behind ends and libnotify is wound down.
  daemon.reset();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (notify_is_initted() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(notify_is_initted());
}

}  // namespace
}  // namespace velmor_test
