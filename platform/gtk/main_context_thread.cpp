#include "main_context_thread.h"

#include <condition_variable>
#include <mutex>

namespace platform::gtk {

// Owned by the object and by its thread together, so a thread left running past the
// object's end still has its context.
struct MainContextThread::Shared {
  Shared() : context(g_main_context_new()), loop(g_main_loop_new(context, FALSE)) {}
  ~Shared() {
    g_main_loop_unref(loop);
    // Drops the jobs that nobody ran, freeing them through their sources.
    g_main_context_unref(context);
  }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  GMainContext* const context;
  GMainLoop* const loop;
  std::mutex mutex;
  std::condition_variable ended_signal;
  bool ended = false;
};

namespace {

gboolean run_job(gpointer data) {
  (*static_cast<MainContextThread::Job*>(data))();
  return G_SOURCE_REMOVE;
}

void free_job(gpointer data) {
  delete static_cast<MainContextThread::Job*>(data);
}

void attach_job(GMainContext* context, MainContextThread::Job job) {
  // The source owns the job on the heap and frees it when it goes, run or not.
  GSource* source = g_idle_source_new();
  g_source_set_callback(source, run_job, new MainContextThread::Job(std::move(job)), free_job);
  g_source_attach(source, context);
  g_source_unref(source);
}

}  // namespace

MainContextThread::MainContextThread(std::chrono::milliseconds stop_bound)
    : shared_(std::make_shared<Shared>()), stop_bound_(stop_bound), thread_([shared = shared_] {
        g_main_context_push_thread_default(shared->context);
        g_main_loop_run(shared->loop);
        // What the last jobs left behind, such as GDBus handing back the data of a signal
        // subscription that a proxy dropped, is dispatched here, or it would leak.
        while (g_main_context_iteration(shared->context, FALSE)) {
        }
        g_main_context_pop_thread_default(shared->context);
        {
          std::lock_guard lock(shared->mutex);
          shared->ended = true;
        }
        shared->ended_signal.notify_all();
      }) {}

MainContextThread::~MainContextThread() {
  post([loop = shared_->loop] { g_main_loop_quit(loop); });
  std::unique_lock lock(shared_->mutex);
  const bool ended =
      shared_->ended_signal.wait_for(lock, stop_bound_, [this] { return shared_->ended; });
  lock.unlock();
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

void MainContextThread::post(Job job) {
  attach_job(shared_->context, std::move(job));
}

}  // namespace platform::gtk
