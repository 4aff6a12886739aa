#include "platform/runtime.h"

#include <algorithm>
#include <thread>
#include <unordered_set>

#include "real_clock.h"
#include "task_state.h"
#include "worker_pool.h"

namespace platform {
namespace {

// The coroutine at the bottom of every task: it runs the body, swallows what the body
// throws (a task that cannot go on ends alone) and frees itself when done.
struct RootCoroutine {
  struct promise_type {
    RootCoroutine get_return_object() {
      return RootCoroutine{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() noexcept {}
  };
  std::coroutine_handle<promise_type> handle;
};

class TaskRecord;

// Every task that has started and not ended, so that a runtime that goes can free the
// frames of those still waiting.
class LiveTasks {
 public:
  void add(TaskRecord* task) {
    std::lock_guard lock(mutex_);
    tasks_.insert(task);
  }
  void remove(TaskRecord* task) {
    std::lock_guard lock(mutex_);
    tasks_.erase(task);
  }
  std::vector<std::shared_ptr<TaskRecord>> take_all();

 private:
  std::mutex mutex_;
  std::unordered_set<TaskRecord*> tasks_;
};

class TaskRecord final : public detail::TaskLink, public std::enable_shared_from_this<TaskRecord> {
 public:
  TaskRecord(std::shared_ptr<Clock> clock, std::shared_ptr<WorkerPool> pool,
             std::shared_ptr<LiveTasks> live, std::shared_ptr<TaskState> state)
      : clock_(std::move(clock)),
        pool_(std::move(pool)),
        live_(std::move(live)),
        state_(std::move(state)) {}

  void start(std::coroutine_handle<> root) {
    root_ = root;
    live_->add(this);
    // Without a thread for it the task can never run; its handle then reports it finished.
    if (!pool_->post([self = shared_from_this(), root] { root.resume(); }))
      end_where_it_stands();
  }

  const Clock& clock() const override { return *clock_; }
  bool aborted() const override { return state_->aborted(); }

  void sleep_until(Clock::TimePoint deadline, std::coroutine_handle<> waiting) override {
    // The timer may call back at once (an aborted task), so the handle is set first.
    wait_for_resume(waiting);
    state_->timer().sleep_until(deadline, [self = shared_from_this()] { self->resume(); });
  }

  void wait_for_resume(std::coroutine_handle<> waiting) override {
    std::lock_guard lock(mutex_);
    waiting_ = waiting;
  }

  void resume() override {
    std::coroutine_handle<> waiting;
    {
      std::lock_guard lock(mutex_);
      waiting = std::exchange(waiting_, {});
    }
    if (waiting)
      continue_at(waiting);
  }

  void abandon() override {
    {
      std::lock_guard lock(mutex_);
      waiting_ = {};
    }
    // On a worker, never inside the call that dropped the completion: that call may still
    // be running in the task's own frame.
    (void)pool_->post([self = shared_from_this()] { self->end_where_it_stands(); });
  }

  // Called by the root coroutine once the body has returned and released what it held.
  void body_returned() { finish(); }

  // Frees the task's frames (the body and every step it awaits) and counts the task as
  // finished. Only while no thread runs the task: from a worker job, or once the workers
  // have ended.
  void end_where_it_stands() {
    std::coroutine_handle<> root;
    {
      std::lock_guard lock(mutex_);
      if (finished_)
        return;
      root = std::exchange(root_, {});
      waiting_ = {};
    }
    if (root)
      root.destroy();
    finish();
  }

 private:
  // Fails only once the pool has stopped; the runtime that stopped it frees the task.
  void continue_at(std::coroutine_handle<> handle) {
    (void)pool_->post([self = shared_from_this(), handle] { handle.resume(); });
  }

  void finish() {
    {
      std::lock_guard lock(mutex_);
      if (finished_)
        return;
      finished_ = true;
      root_ = {};
    }
    live_->remove(this);
    state_->mark_finished();
    state_->timer().finish();
  }

  std::shared_ptr<Clock> clock_;
  std::shared_ptr<WorkerPool> pool_;
  std::shared_ptr<LiveTasks> live_;
  std::shared_ptr<TaskState> state_;
  std::mutex mutex_;
  std::coroutine_handle<> root_;
  std::coroutine_handle<> waiting_;
  bool finished_ = false;
};

std::vector<std::shared_ptr<TaskRecord>> LiveTasks::take_all() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<TaskRecord>> tasks;
  tasks.reserve(tasks_.size());
  for (TaskRecord* task : tasks_)
    tasks.push_back(task->shared_from_this());
  tasks_.clear();
  return tasks;
}

RootCoroutine run_task(std::shared_ptr<TaskRecord> record, Task task) {
  {
    TaskContext context(record);
    try {
      co_await task(context);
    } catch (...) {
      // A task that cannot go on ends quietly; the rest of the client runs on.
    }
  }
  // What the body captured goes before the task counts as finished, so that whoever waits
  // for the finish also sees those resources released.
  task = nullptr;
  record->body_returned();
}

class PoolRuntime final : public Runtime {
 public:
  PoolRuntime(std::shared_ptr<Clock> clock, std::size_t workers)
      : clock_(std::move(clock)),
        pool_(std::make_shared<WorkerPool>(workers)),
        live_(std::make_shared<LiveTasks>()) {}

  ~PoolRuntime() override {
    // Ended from inside one of its own tasks, the runtime cannot wait for its workers; the
    // waiting tasks then stay as they are until the process ends.
    if (!pool_->stop())
      return;
    for (const std::shared_ptr<TaskRecord>& task : live_->take_all())
      task->end_where_it_stands();
  }

  TaskHandle spawn(Task task) override {
    auto state = std::make_shared<TaskState>(clock_->start_task());
    if (!task) {
      state->mark_finished();
      state->timer().finish();
      return TaskHandle(std::move(state));
    }
    auto record = std::make_shared<TaskRecord>(clock_, pool_, live_, state);
    RootCoroutine root = run_task(record, std::move(task));
    record->start(root.handle);
    return TaskHandle(std::move(state));
  }

  const Clock& clock() const override { return *clock_; }

 private:
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<WorkerPool> pool_;
  std::shared_ptr<LiveTasks> live_;
};

std::size_t default_worker_count() {
  return std::max(2u, std::thread::hardware_concurrency());
}

}  // namespace

std::shared_ptr<Runtime> Runtime::create() {
  return create(std::make_shared<RealClock>());
}

std::shared_ptr<Runtime> Runtime::create(std::shared_ptr<Clock> clock) {
  return std::make_shared<PoolRuntime>(std::move(clock), default_worker_count());
}

}  // namespace platform
