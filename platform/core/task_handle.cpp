/*
 * Forwards a handle's calls to the shared task state; an empty handle ignores abort and counts as
 * finished.
 */
#include "platform/runtime.h"
#include "task_state.h"

namespace platform {

TaskHandle::TaskHandle(std::shared_ptr<TaskState> state) : state_(std::move(state)) {}

void TaskHandle::abort() {
  if (state_)
    state_->abort();
}

void TaskHandle::detach() && {
  state_.reset();
}

bool TaskHandle::finished() const {
  return !state_ || state_->finished();
}

}  // namespace platform
