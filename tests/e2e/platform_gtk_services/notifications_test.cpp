/*
 * Exercises the libnotify service against a fake daemon on the private session bus, comparing what
 * the daemon received with what each request's callback was told. Callbacks may come from another
 * thread, so their results go into a locked map keyed by request number, and tests wait on it with
 * a time limit instead of hanging. The cases vary the daemon's reply mode, its presence, the reply
 * bound and the queue capacity, and they depend on waiting until one request has reached the
 * daemon before queuing more behind it.
 */
#include "notifications.h"

#include <gtest/gtest.h>
#include <libnotify/notify.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "bounded_wait.h"
#include "bus_connection.h"
#include "fake_notification_daemon.h"
#include "private_session.h"

namespace velmor_test {
namespace {

using namespace std::chrono_literals;
using platform::gtk::LibnotifyNotifications;

// Gives null after recording a failure, which is why tests assert on the result before using it.
std::unique_ptr<LibnotifyNotifications> notifications(
    std::chrono::milliseconds bound = LibnotifyNotifications::default_reply_bound,
    std::size_t capacity = LibnotifyNotifications::default_capacity) {
  auto created = LibnotifyNotifications::create("누리온빛", backend_session_bus(), bound, capacity);
  // The message is evaluated only when the check fails, so error() is not touched on success.
  EXPECT_TRUE(created) << created.error().message;
  return created ? std::move(*created) : nullptr;
}

// The outcomes of requests, as their callers hear of them, from whichever thread.
class Outcomes {
 public:
  // The callback keeps a plain pointer to this object, which therefore has to outlive any request
  // that may still report.
  platform::Notifications::Done done_for(std::size_t request) {
    return [this, request](platform::Result<void> outcome) {
      std::lock_guard lock(mutex_);
      // The first outcome for a number stays; a second one would change neither it nor the count.
      outcomes_.emplace(request, std::move(outcome));
      // Notified with the lock held: a waiter cannot return, and perhaps destroy this object,
      // until the callback has finished with the condition variable.
      changed_.notify_all();
    };
  }
  bool wait_for(std::size_t count, std::chrono::milliseconds bound = 30s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return outcomes_.size() >= count; });
  }
  // No value means that the request has not been answered yet, which is different from an answer
  // that holds an error.
  std::optional<platform::Result<void>> of(std::size_t request) {
    std::lock_guard lock(mutex_);
    auto found = outcomes_.find(request);
    if (found == outcomes_.end())
      return std::nullopt;
    return found->second;
  }
  // Requests still without an answer are not counted, so wait for all of them first.
  std::size_t failures() {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::ranges::count_if(
        outcomes_, [](const auto& entry) { return !entry.second.has_value(); }));
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::size_t, platform::Result<void>> outcomes_;
};

// Makes the asynchronous show blocking. Each call has its own Outcomes, so several threads can use
// this at once, all with request number 0.
platform::Result<void> show_and_wait(LibnotifyNotifications& service, std::string title,
                                     std::string body) {
  Outcomes outcomes;
  service.show(std::move(title), std::move(body), outcomes.done_for(0));
  if (!outcomes.wait_for(1))
    return platform::fail("no answer within 30 s");
  return *outcomes.of(0);
}

// Whether the notification thread that a service left behind on a hung call has wound
// libnotify down within a bound.
bool libnotify_wound_down() {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // libnotify's state is one flag for the whole process with no event to wait for, hence the
  // polling. The flag is read once more after the loop, so a change right at the deadline still
  // counts.
  while (notify_is_initted() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  return !notify_is_initted();
}

// Folds the three possible states into one text, so a failed comparison shows what really
// happened.
std::string error_of(const std::optional<platform::Result<void>>& outcome) {
  if (!outcome)
    return "(no answer)";
  return *outcome ? "(shown)" : outcome->error().message;
}

TEST(LibnotifyNotificationsTest, ReachTheDaemonWithTitleBodyAndApplicationName) {
  FakeNotificationDaemon daemon;
  auto service = notifications();
  ASSERT_TRUE(service);

  // The daemon here does not announce markup, so the tags and the ampersand must arrive exactly as
  // sent. The second pair covers an empty body.
  const std::vector<std::pair<std::string, std::string>> sent{{"새 메시지", "안녕하세요 <b>&</b>"},
                                                              {"누리온빛", ""}};
  for (const auto& [title, body] : sent) {
    auto shown = show_and_wait(*service, title, body);
    EXPECT_TRUE(shown) << shown.error().message;
  }
  ASSERT_TRUE(daemon.wait_for(sent.size(), 5s));
  const std::vector<ReceivedNotification> received = daemon.received();
  // Stops the test before the loop could index past a shorter list.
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
  auto shown = show_and_wait(*service, "<i>새 메시지</i>", "5 < 6 & <b>굵게</b>");
  EXPECT_TRUE(shown) << shown.error().message;
  ASSERT_TRUE(daemon.wait_for(1, 5s));
  // Only the body is escaped: the title keeps its angle brackets even though the daemon reads
  // markup.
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
    // The caller number is captured by value because the loop variable changes while the threads
    // run. Failures go through an atomic and are checked on the test's thread after the joins.
    threads.emplace_back([&, caller] {
      if (!show_and_wait(*service, "title " + std::to_string(caller), "body")) {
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
  // Nothing owns the notification name in this test. Creating the service must still work; it is
  // the request that fails.
  auto service = notifications();
  ASSERT_TRUE(service);
  auto shown = show_and_wait(*service, "title", "body");
  EXPECT_FALSE(shown);
}

TEST(LibnotifyNotificationsTest, HealthyRequestsWaitingInTheQueueAreNotFailedByTheBound) {
  FakeNotificationDaemon daemon;
  // Together they take far longer than the bound; each one alone takes far less.
  constexpr std::size_t requests = 3000;
  // The capacity equals the number of requests, so none can be refused for a full queue and any
  // failure would come from the bound.
  auto service = notifications(500ms, requests);
  ASSERT_TRUE(service);
  Outcomes outcomes;
  for (std::size_t request = 0; request < requests; ++request)
    service->show("title " + std::to_string(request), "body", outcomes.done_for(request));
  ASSERT_TRUE(outcomes.wait_for(requests, 120s));
  // The last request waits behind all the others, so its outcome is the most telling one to print.
  EXPECT_EQ(outcomes.failures(), 0u) << error_of(outcomes.of(requests - 1));
  EXPECT_EQ(daemon.received().size(), requests);
}

TEST(LibnotifyNotificationsTest, ARequestThatFindsTheQueueFullFailsAtOnce) {
  auto daemon = std::make_unique<FakeNotificationDaemon>(DaemonReplies::never);
  // Long enough for the test's few calls, short enough that going away does not wait long
  // for the hung one.
  auto service = notifications(3s, 2);
  ASSERT_TRUE(service);
  Outcomes outcomes;
  service->show("taken", "body", outcomes.done_for(0));
  // The first request must have left the queue for the daemon, or it would take one of the two
  // places. With it gone, requests 1 and 2 fill the queue and request 3 is refused.
  ASSERT_TRUE(daemon->wait_for(1, 5s));
  service->show("waits", "body", outcomes.done_for(1));
  service->show("waits too", "body", outcomes.done_for(2));
  service->show("finds it full", "body", outcomes.done_for(3));
  // Answered inside the call.
  EXPECT_EQ(error_of(outcomes.of(3)),
            "The notification was not shown: 2 notifications are already waiting");
  // Still unanswered, neither shown nor failed.
  EXPECT_FALSE(outcomes.of(1));

  // Going away answers the rest.
  service.reset();
  // Four answers are the refusal from before plus the three given while the service was going
  // away.
  ASSERT_TRUE(outcomes.wait_for(4));
  for (std::size_t request : {0u, 1u, 2u}) {
    EXPECT_EQ(error_of(outcomes.of(request)),
              "The notification was not shown: the notification service has ended");
  }
  // The two queued requests were dropped without being sent.
  EXPECT_EQ(daemon->received().size(), 1u);
  // The daemon's connection closes here, which ends the hung call and lets libnotify be wound
  // down.
  daemon.reset();
  EXPECT_TRUE(libnotify_wound_down());
}

TEST(LibnotifyNotificationsTest, PastTheBoundEveryWaitingRequestFailsAndNoneIsShownLater) {
  FakeNotificationDaemon daemon(DaemonReplies::held);
  auto service = notifications(300ms);
  ASSERT_TRUE(service);
  Outcomes outcomes;
  const auto started = std::chrono::steady_clock::now();
  service->show("hangs", "body", outcomes.done_for(0));
  // Makes sure that this request is the one the daemon holds before the others line up behind it.
  ASSERT_TRUE(daemon.wait_for(1, 5s));
  service->show("waits behind it", "body", outcomes.done_for(1));
  service->show("waits as well", "body", outcomes.done_for(2));
  ASSERT_TRUE(outcomes.wait_for(3));
  // Far below libnotify's own 25 s: the caller never waits for the daemon itself.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
  for (std::size_t request : {0u, 1u, 2u}) {
    EXPECT_EQ(error_of(outcomes.of(request)),
              "The notification service did not answer within 300 ms");
  }
  // While the call still hangs, a new request fails at once.
  service->show("comes meanwhile", "body", outcomes.done_for(3));
  // Read straight after the call with no wait, so the answer has to have been given inside show.
  EXPECT_EQ(error_of(outcomes.of(3)), "The notification service did not answer within 300 ms");

  // The daemon wakes up: the one it had is taken down again, the others never reach it, and
  // the service works again.
  daemon.release();
  ASSERT_TRUE(daemon.wait_for_closed(1, 10s));
  // The held call was the first Notify, so its id is 1. Its caller has already been told that it
  // failed, so the service has to close it once the late reply brings the id.
  EXPECT_EQ(daemon.closed(), std::vector<guint32>{1});
  EXPECT_TRUE(show_and_wait(*service, "after the wake-up", "body"));
  // Of five requests two reached the daemon: the one it held and the one made after the release.
  // The three that failed in between were not sent later.
  ASSERT_EQ(daemon.received().size(), 2u);
  EXPECT_EQ(daemon.received()[0].summary, "hangs");
  EXPECT_EQ(daemon.received()[1].summary, "after the wake-up");
}

TEST(LibnotifyNotificationsTest, WithoutASessionBusRequestsFailAtOnceAndTheNextBusServesThem) {
  const auto bus = backend_session_bus();
  auto daemon = std::make_unique<FakeNotificationDaemon>();
  auto service = notifications();
  ASSERT_TRUE(service);
  // A success first shows that the service was working on the old bus, so the later failure comes
  // from losing it.
  EXPECT_TRUE(show_and_wait(*service, "before", "body"));

  daemon.reset();
  PrivateSession::current().stop_bus();
  // Runs the main loop until the backend's side has noticed the loss, so the next request is made
  // in a known state.
  ASSERT_TRUE(run_loop_until([&] { return !bus->up(); }));
  Outcomes outcomes;
  service->show("meanwhile", "body", outcomes.done_for(0));
  EXPECT_EQ(error_of(outcomes.of(0)), "The notification was not shown: there is no session bus");

  PrivateSession::current().start_bus();
  ASSERT_TRUE(run_loop_until([&] { return bus->up(); }, 20s));
  // A new daemon is needed because the earlier one was connected to the stopped bus. It is started
  // only when the backend's connection is up again, while the service stays the same object
  // throughout.
  daemon = std::make_unique<FakeNotificationDaemon>();
  auto shown = show_and_wait(*service, "after", "body");
  EXPECT_TRUE(shown) << shown.error().message;
  ASSERT_TRUE(daemon->wait_for(1, 5s));
  // This daemon's record started empty, so its first entry is the request made after the restart.
  EXPECT_EQ(daemon->received()[0].summary, "after");
}

TEST(LibnotifyNotificationsTest, GoingAwayDoesNotWaitForADaemonThatNeverAnswers) {
  auto daemon = std::make_unique<FakeNotificationDaemon>(DaemonReplies::never);
  auto service = notifications(300ms);
  ASSERT_TRUE(service);
  // Fails at the 300 ms bound, while the call itself stays open at the daemon for the rest of the
  // test.
  EXPECT_FALSE(show_and_wait(*service, "title", "body"));

  const auto started = std::chrono::steady_clock::now();
  service.reset();
  // The limit lies under libnotify's 25 s timeout, so destroying the service cannot have waited
  // for the hung call to time out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s)
      << "the program's exit would wait for libnotify's own timeout";

  // Once the daemon leaves, the call left behind ends and libnotify is wound down.
  daemon.reset();
  EXPECT_TRUE(libnotify_wound_down());
}

}  // namespace
}  // namespace velmor_test
