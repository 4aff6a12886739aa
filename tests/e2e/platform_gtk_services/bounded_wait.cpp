#include "bounded_wait.h"

namespace velmor_test {

bool run_loop_until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  // A timeout source wakes the blocking iteration, so every event is waited for, not polled.
  bool timed_out = false;
  const guint timer = g_timeout_add(
      static_cast<guint>(bound.count()),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &timed_out);
  bool held = done();
  while (!held && !timed_out) {
    g_main_context_iteration(nullptr, TRUE);
    held = done();
  }
  if (!timed_out) {
    g_source_remove(timer);
  }
  return held;
}

void run_loop_for(std::chrono::milliseconds duration) {
  (void)run_loop_until([] { return false; }, duration);
}

}  // namespace velmor_test
