#include "notifications.h"

#include <libnotify/notify.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "bounded_reply.h"
#include "glib_error.h"
#include "gobject_ptr.h"
#include "main_context_thread.h"
#include "session_bus.h"

namespace platform::gtk {
namespace {

// Whether the daemon reads the body as markup; on the notification thread only.
bool daemon_reads_body_markup() {
  GList* capabilities = notify_get_server_caps();
  bool markup = false;
  for (GList* item = capabilities; item; item = item->next) {
    if (g_strcmp0(static_cast<const char*>(item->data), "body-markup") == 0)
      markup = true;
  }
  g_list_free_full(capabilities, g_free);
  return markup;
}

// Texts from the service and from pages are shown as they are: where the daemon would read
// "<" or "&" as markup (and drop or mangle the text), they go escaped.
std::string shown_as_written(const std::string& body) {
  if (!daemon_reads_body_markup())
    return body;
  char* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
  std::string text(escaped);
  g_free(escaped);
  return text;
}

std::string unanswered_text(std::chrono::milliseconds bound) {
  return "The notification service did not answer within " + std::to_string(bound.count()) + " ms";
}

std::string ended_text() {
  return "The notification was not shown: the notification service has ended";
}

std::string no_bus_text() {
  return "The notification was not shown: there is no session bus";
}

struct Request {
  std::string title;
  std::string body;
  Notifications::Done done;
};

}  // namespace

// What the object, its notification thread and its watchdog share; guarded by `mutex`.
struct LibnotifyNotifications::Shared {
  Shared(std::string app_name, std::chrono::milliseconds reply_bound, std::size_t capacity,
         bool bus_up)
      : app_name(std::move(app_name)),
        reply_bound(reply_bound),
        capacity(capacity),
        bus_up(bus_up) {}

  const std::string app_name;
  const std::chrono::milliseconds reply_bound;
  const std::size_t capacity;

  // Set by the event-loop thread as the session bus goes and comes back; each loss counts.
  std::atomic<bool> bus_up;
  std::atomic<std::uint64_t> buses_lost{0};
  // The notification thread's own: whether libnotify is initialised, and on which bus.
  bool libnotify_ready = true;
  std::uint64_t libnotify_bus = 0;

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Request> waiting;
  // A job of the notification thread is taking requests from `waiting`.
  bool draining = false;
  // The caller of the request that the notification thread is showing, until it is answered,
  // and when its bound runs out.
  std::optional<Notifications::Done> showing;
  std::uint64_t taken = 0;
  std::chrono::steady_clock::time_point showing_deadline;
  // The request being shown has passed its bound and the call has not returned yet.
  bool stalled = false;
  bool ending = false;
};

namespace {

// On the notification thread: libnotify keeps its connection for good, so after the bus it
// was on has gone it is wound down (letting the dead connection go) and, when there is a bus
// to show on, started anew.
void let_go_of_a_lost_bus(LibnotifyNotifications::Shared& shared) {
  if (shared.libnotify_ready && shared.libnotify_bus != shared.buses_lost.load()) {
    notify_uninit();
    shared.libnotify_ready = false;
  }
}

Result<void> prepare_libnotify(LibnotifyNotifications::Shared& shared) {
  if (!shared.bus_up.load())
    return fail(no_bus_text());
  let_go_of_a_lost_bus(shared);
  if (!shared.libnotify_ready) {
    shared.libnotify_bus = shared.buses_lost.load();
    if (notify_init(shared.app_name.c_str()) == FALSE)
      return fail("The notification was not shown: libnotify could not be initialised");
    shared.libnotify_ready = true;
  }
  return {};
}

// On the notification thread: shows the waiting requests one after the other.
void drain(LibnotifyNotifications::Shared& shared) {
  for (;;) {
    Request request;
    {
      std::lock_guard lock(shared.mutex);
      if (shared.waiting.empty()) {
        shared.draining = false;
        return;
      }
      request = std::move(shared.waiting.front());
      shared.waiting.pop_front();
      shared.showing = std::move(request.done);
      shared.showing_deadline = std::chrono::steady_clock::now() + shared.reply_bound;
      ++shared.taken;
    }
    shared.changed.notify_all();

    if (auto prepared = prepare_libnotify(shared); !prepared) {
      std::optional<Notifications::Done> done;
      {
        std::lock_guard lock(shared.mutex);
        done = std::exchange(shared.showing, std::nullopt);
      }
      if (done)
        (*done)(std::unexpected(std::move(prepared.error())));
      continue;
    }
    auto notification = GObjectPtr<NotifyNotification>::adopt(notify_notification_new(
        request.title.c_str(), shown_as_written(request.body).c_str(), nullptr));
    GError* raw_error = nullptr;
    const gboolean shown = notify_notification_show(notification.get(), &raw_error);
    GErrorPtr error(raw_error);

    std::optional<Notifications::Done> done;
    {
      std::lock_guard lock(shared.mutex);
      done = std::exchange(shared.showing, std::nullopt);
      shared.stalled = false;
    }
    if (!done) {
      // Its caller has been told that it failed: it must not stay on the screen.
      if (shown)
        notify_notification_close(notification.get(), nullptr);
      continue;
    }
    if (shown) {
      (*done)({});
    } else {
      (*done)(std::unexpected(error_from("The notification could not be shown", error.get())));
    }
  }
}

// On the watchdog thread: fails the request being shown once its bound has passed, and with
// it every request that waits behind the hung call.
void watch(LibnotifyNotifications::Shared& shared) {
  (void)pthread_setname_np(pthread_self(), "velmor-watchdog");
  std::unique_lock lock(shared.mutex);
  while (!shared.ending) {
    if (!shared.showing) {
      shared.changed.wait(lock);
      continue;
    }
    const std::uint64_t timed = shared.taken;
    if (shared.changed.wait_until(lock, shared.showing_deadline, [&] {
          return shared.ending || !shared.showing || shared.taken != timed;
        })) {
      continue;
    }
    shared.stalled = true;
    std::vector<Notifications::Done> failed;
    failed.push_back(std::move(*std::exchange(shared.showing, std::nullopt)));
    for (Request& request : shared.waiting)
      failed.push_back(std::move(request.done));
    shared.waiting.clear();
    lock.unlock();
    for (auto& done : failed)
      done(fail(unanswered_text(shared.reply_bound)));
    lock.lock();
  }
}

}  // namespace

Result<std::unique_ptr<LibnotifyNotifications>> LibnotifyNotifications::create(
    const std::string& app_name, std::shared_ptr<SessionBus> bus,
    std::chrono::milliseconds reply_bound, std::size_t capacity) {
  auto thread = std::make_unique<MainContextThread>(reply_bound);
  thread->post([] { (void)pthread_setname_np(pthread_self(), "velmor-notify"); });
  auto initialised = std::make_shared<BoundedReply<bool>>();
  thread->post([initialised, app_name] {  // on the notification thread
    initialised->answer(notify_init(app_name.c_str()) != FALSE);
  });
  const std::optional<bool> outcome = initialised->wait_for(reply_bound);
  if (!outcome) {
    return fail(unanswered_text(reply_bound));
  }
  if (!*outcome) {
    return fail("libnotify could not be initialised");
  }
  auto shared = std::make_shared<Shared>(app_name, reply_bound, capacity, bus->up());
  return std::unique_ptr<LibnotifyNotifications>(
      new LibnotifyNotifications(std::move(thread), std::move(shared), std::move(bus)));
}

LibnotifyNotifications::LibnotifyNotifications(std::unique_ptr<MainContextThread> thread,
                                               std::shared_ptr<Shared> shared,
                                               std::shared_ptr<SessionBus> bus)
    : shared_(std::move(shared)),
      bus_(std::move(bus)),
      thread_(std::move(thread)),
      watchdog_([shared = shared_] { watch(*shared); }) {
  bus_listener_ = bus_->listen([shared = shared_, thread = thread_.get()](GDBusConnection* bus) {
    if (bus) {
      shared->bus_up = true;
      return;
    }
    shared->bus_up = false;
    ++shared->buses_lost;
    // At once, not at the next request: the dead connection must go before a new one can
    // be had.
    thread->post([shared] { let_go_of_a_lost_bus(*shared); });  // on the notification thread
  });
}

LibnotifyNotifications::~LibnotifyNotifications() {
  bus_->stop_listening(bus_listener_);
  std::vector<Done> failed;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->ending = true;
    for (Request& request : shared_->waiting)
      failed.push_back(std::move(request.done));
    shared_->waiting.clear();
    if (shared_->showing)
      failed.push_back(std::move(*std::exchange(shared_->showing, std::nullopt)));
  }
  shared_->changed.notify_all();
  watchdog_.join();
  for (auto& done : failed)
    done(fail(ended_text()));
  thread_->post([] { notify_uninit(); });  // on the notification thread, after every show
  thread_.reset();                         // waits for that thread at most the reply bound
}

void LibnotifyNotifications::show(std::string title, std::string body, Done done) {
  std::optional<std::string> refusal;
  bool start_draining = false;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->ending) {
      refusal = ended_text();
    } else if (!shared_->bus_up.load()) {
      refusal = no_bus_text();
    } else if (shared_->stalled) {
      refusal = unanswered_text(shared_->reply_bound);
    } else if (shared_->waiting.size() >= shared_->capacity) {
      refusal = "The notification was not shown: " + std::to_string(shared_->capacity) +
                " notifications are already waiting";
    } else {
      shared_->waiting.push_back(
          Request{.title = std::move(title), .body = std::move(body), .done = std::move(done)});
      start_draining = !std::exchange(shared_->draining, true);
    }
  }
  if (refusal) {
    done(fail(*refusal));
    return;
  }
  if (start_draining)
    thread_->post([shared = shared_] { drain(*shared); });  // on the notification thread
}

}  // namespace platform::gtk
