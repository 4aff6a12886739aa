#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/notifications.h"

namespace platform::gtk {

class MainContextThread;
class SessionBus;

// Desktop notifications through libnotify. libnotify keeps process-wide state and is not
// made for several threads, so every libnotify call runs on one thread of this object's own,
// which takes the requests one at a time from a queue of at most `capacity`; a request that
// finds the queue full fails at once.
//
// libnotify's own D-Bus call waits up to 25 s for a daemon that does not answer, so each
// request has `reply_bound`, counted from when the notification thread takes it (time spent
// waiting in the queue behind healthy requests does not count). A request past its bound is
// answered with a failure, and so is every request waiting behind it, which was never sent;
// until the hung call returns, new requests fail at once. The one request that was already
// with the daemon is closed again should the daemon show it after all. So no request is ever
// sent to the daemon after its caller was told it failed.
//
// While the session bus is gone, requests fail at once, and libnotify lets go of the dead
// connection so that a bus that comes back can be taken up; the next request after that
// starts libnotify anew on the new connection.
//
// The destructor fails what still waits and does not wait for a hung call past the bound
// either. Created and ended on the event-loop thread (it listens to `SessionBus`). One
// instance per process.
class LibnotifyNotifications final : public Notifications {
 public:
  static constexpr std::chrono::milliseconds default_reply_bound{5000};
  static constexpr std::size_t default_capacity = 256;

  // `app_name` is the application name that every notification carries.
  [[nodiscard]] static Result<std::unique_ptr<LibnotifyNotifications>> create(
      const std::string& app_name, std::shared_ptr<SessionBus> bus,
      std::chrono::milliseconds reply_bound = default_reply_bound,
      std::size_t capacity = default_capacity);
  ~LibnotifyNotifications() override;

  // Any thread, the event-loop thread too: nothing here waits, and the notification thread
  // never waits for the event loop. `done` is called inside this call when the request fails
  // at once, else later from the notification thread or from the thread that watches the
  // bound.
  void show(std::string title, std::string body, Done done) override;

  struct Shared;

 private:
  LibnotifyNotifications(std::unique_ptr<MainContextThread> thread, std::shared_ptr<Shared> shared,
                         std::shared_ptr<SessionBus> bus);

  std::shared_ptr<Shared> shared_;
  std::shared_ptr<SessionBus> bus_;
  std::uint64_t bus_listener_ = 0;
  std::unique_ptr<MainContextThread> thread_;
  // Fails the request that the notification thread has held past its bound.
  std::thread watchdog_;
};

}  // namespace platform::gtk
