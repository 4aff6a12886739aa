#include "main_context_thread.h"

namespace platform::gtk {
namespace {

gboolean run_job(gpointer data) {
  (*static_cast<MainContextThread::Job*>(data))();
  return G_SOURCE_REMOVE;
}

void free_job(gpointer data) {
  delete static_cast<MainContextThread::Job*>(data);
}

}  // namespace

MainContextThread::MainContextThread()
    : context_(g_main_context_new()),
      loop_(g_main_loop_new(context_, FALSE)),
      thread_([this] { run(); }) {}

MainContextThread::~MainContextThread() {
  post([loop = loop_] { g_main_loop_quit(loop); });
  thread_.join();
  g_main_loop_unref(loop_);
  // Drops the jobs that nobody ran, freeing them through their sources.
  g_main_context_unref(context_);
}

void MainContextThread::post(Job job) {
  // The source owns the job on the heap and frees it when it goes, run or not.
  GSource* source = g_idle_source_new();
  g_source_set_callback(source, run_job, new Job(std::move(job)), free_job);
  g_source_attach(source, context_);
  g_source_unref(source);
}

void MainContextThread::run() {
  g_main_context_push_thread_default(context_);
  g_main_loop_run(loop_);
  // What the last jobs left behind, such as GDBus handing back the data of a signal
  // subscription that a proxy dropped, is dispatched here, or it would leak.
  while (g_main_context_iteration(context_, FALSE)) {
  }
  g_main_context_pop_thread_default(context_);
}

}  // namespace platform::gtk
