#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gobject_ptr.h"

namespace velmor_test {

struct ReceivedNotification {
  std::string app_name;
  std::string summary;
  std::string body;
};

// `held`: Notify calls wait for `release`, and are answered at once from then on.
enum class DaemonReplies { at_once, never, held };
// Whether the daemon announces that it reads markup in the body ("body-markup").
enum class DaemonMarkup { none, body };

// org.freedesktop.Notifications on the private bus, on a thread and main context of its
// own, so that it answers while the test thread is blocked in a call to it. Records every
// Notify. A daemon that never replies keeps the calls open until it goes, when the bus
// tells their callers that it left without answering.
class FakeNotificationDaemon {
 public:
  explicit FakeNotificationDaemon(DaemonReplies replies = DaemonReplies::at_once,
                                  DaemonMarkup markup = DaemonMarkup::none);
  ~FakeNotificationDaemon();
  FakeNotificationDaemon(const FakeNotificationDaemon&) = delete;
  FakeNotificationDaemon& operator=(const FakeNotificationDaemon&) = delete;

  std::vector<ReceivedNotification> received() const;
  // Waits at most `bound` until `count` notifications have arrived.
  bool wait_for(std::size_t count, std::chrono::milliseconds bound) const;
  // The ids that CloseNotification asked to close; waits at most `bound` for `count` of them.
  std::vector<guint32> closed() const;
  bool wait_for_closed(std::size_t count, std::chrono::milliseconds bound) const;
  // A `held` daemon answers the calls it holds (ids 1, 2, ... in their order) and every later
  // one at once.
  void release();

 private:
  void serve();
  static void method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                          const gchar* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer self);

  DaemonReplies replies_;
  const DaemonMarkup markup_;
  GMainContext* context_;
  GMainLoop* loop_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool ready_ = false;
  std::vector<ReceivedNotification> received_;
  std::vector<GDBusMethodInvocation*> unanswered_;
  std::vector<std::pair<GDBusMethodInvocation*, guint32>> held_;
  std::vector<guint32> closed_;
  std::thread thread_;
};

}  // namespace velmor_test
