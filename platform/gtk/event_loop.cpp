#include "event_loop.h"

#include <glib.h>

#include "end_process_on_failure.h"

namespace platform::gtk {

std::shared_ptr<EventLoop> EventLoop::create_on_this_thread() {
  return std::shared_ptr<EventLoop>(new EventLoop());
}

void EventLoop::post(Work work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    if (wake_up_pending_)
      return;
    wake_up_pending_ = true;
  }
  // The idle source holds the loop alive until it has run; the heap-held reference is freed by
  // the destroy notifier, whether the source ran or the main context went away.
  auto* keep_alive = new std::shared_ptr<EventLoop>(shared_from_this());
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        return (*static_cast<std::shared_ptr<EventLoop>*>(data))->drain() ? G_SOURCE_CONTINUE
                                                                          : G_SOURCE_REMOVE;
      },
      keep_alive, [](gpointer data) { delete static_cast<std::shared_ptr<EventLoop>*>(data); });
}

bool EventLoop::drain() {
  std::vector<Work> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
  }
  // The source stays the only one while the batch runs: a job that runs the main loop itself
  // (a new window waits for its map) must not have work posted meanwhile run before the rest
  // of its batch.
  for (auto& work : batch)
    end_process_on_failure(work);
  std::lock_guard lock(mutex_);
  wake_up_pending_ = !queue_.empty();
  return wake_up_pending_;
}

}  // namespace platform::gtk
