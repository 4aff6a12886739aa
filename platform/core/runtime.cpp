#include "platform/runtime.h"

#include <system_error>
#include <thread>

#include "real_clock.h"
#include "task_state.h"

namespace platform {
namespace {

class ThreadTaskContext final : public TaskContext {
 public:
  ThreadTaskContext(const Clock& clock, TaskTimer& timer) : clock_(clock), timer_(timer) {}

  SleepOutcome sleep(Clock::Duration duration) override {
    return timer_.sleep_until(clock_.now() + duration);
  }

 private:
  const Clock& clock_;
  TaskTimer& timer_;
};

// One detached thread per task: tasks are few, and a sleeping task then never holds up
// another. The thread owns what it uses through shared pointers and nothing ever joins it, so
// the process may end while tasks still sleep.
class ThreadRuntime final : public Runtime {
 public:
  explicit ThreadRuntime(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

  TaskHandle spawn(Task task) override {
    auto state = std::make_shared<TaskState>(clock_->start_task());
    try {
      std::thread([clock = clock_, state, task = std::move(task)]() mutable {
        {
          ThreadTaskContext context(*clock, state->timer());
          // A task that cannot go on ends quietly; the rest of the client runs on.
          try {
            task(context);
          } catch (...) {
          }
        }
        // What the body captured goes before the task counts as finished, so that whoever
        // waits for the finish also sees those resources released.
        task = nullptr;
        state->mark_finished();
        state->timer().finish();
      }).detach();
    } catch (const std::system_error&) {
      // No thread to be had: the task cannot run, which its handle reports as finished.
      state->mark_finished();
      state->timer().finish();
    }
    return TaskHandle(std::move(state));
  }

  const Clock& clock() const override { return *clock_; }

 private:
  std::shared_ptr<Clock> clock_;
};

}  // namespace

std::shared_ptr<Runtime> Runtime::create() {
  return create(std::make_shared<RealClock>());
}

std::shared_ptr<Runtime> Runtime::create(std::shared_ptr<Clock> clock) {
  return std::make_shared<ThreadRuntime>(std::move(clock));
}

}  // namespace platform
