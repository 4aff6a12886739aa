#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace platform::gtk {

// A thread that runs a GLib main loop on a main context of its own, pushed as that thread's
// default, so that whatever a job sets up there (D-Bus proxies and their signals) is
// dispatched on this thread too. Jobs run in the order they were posted.
//
// The destructor lets the jobs posted before it run and waits at most `stop_bound` for the
// thread to end. A job that blocks for longer (a D-Bus call to a peer that does not answer)
// must not hold up the whole program's exit: the thread is then left to finish on its own,
// and it owns what it still uses.
class MainContextThread {
 public:
  using Job = std::move_only_function<void()>;

  explicit MainContextThread(std::chrono::milliseconds stop_bound);
  ~MainContextThread();
  MainContextThread(const MainContextThread&) = delete;
  MainContextThread& operator=(const MainContextThread&) = delete;

  // Any thread. The job runs later on this object's thread.
  void post(Job job);

 private:
  struct Shared;

  std::shared_ptr<Shared> shared_;
  std::chrono::milliseconds stop_bound_;
  std::thread thread_;
};

}  // namespace platform::gtk
