#pragma once

#include <glib.h>

#include <chrono>
#include <functional>
#include <string>

namespace velmor_test {

constexpr std::chrono::milliseconds event_bound{5000};

// Runs the calling thread's default main context until `done` holds or `bound` has passed.
// True when `done` held; the caller fails with a message otherwise.
bool run_loop_until(const std::function<bool()>& done,
                    std::chrono::milliseconds bound = event_bound);

// Runs the calling thread's default main context for `duration`, for a retry that has no
// event to wait for.
void run_loop_for(std::chrono::milliseconds duration);

}  // namespace velmor_test
