#pragma once

#include <glib.h>

#include <functional>
#include <thread>

namespace platform::gtk {

// A thread that runs a GLib main loop on a main context of its own, pushed as that thread's
// default, so that whatever a job sets up there (D-Bus proxies and their signals) is
// dispatched on this thread too. Jobs run in the order they were posted. The destructor
// lets the jobs posted before it run, then stops and joins the thread.
class MainContextThread {
 public:
  using Job = std::move_only_function<void()>;

  MainContextThread();
  ~MainContextThread();
  MainContextThread(const MainContextThread&) = delete;
  MainContextThread& operator=(const MainContextThread&) = delete;

  // Any thread. The job runs later on this object's thread.
  void post(Job job);

 private:
  void run();

  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

}  // namespace platform::gtk
