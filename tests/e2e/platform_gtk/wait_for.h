#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace layer_test {

// Runs GTK's main loop until `condition` holds or `limit` has passed; false on time-out.
// Every wait of these tests goes through here, so none of them can hang.
bool wait_for(const std::function<bool()>& condition,
              std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace layer_test
