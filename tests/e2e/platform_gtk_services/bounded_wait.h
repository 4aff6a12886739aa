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

}  // namespace velmor_test
