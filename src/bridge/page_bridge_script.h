#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// page_bridge.js, built into the program (see CMakeLists.txt).
namespace embedded {
extern const std::span<const std::uint8_t> PAGE_BRIDGE_SCRIPT;
}  // namespace embedded

namespace bridge {

using embedded::PAGE_BRIDGE_SCRIPT;

// PAGE_BRIDGE_SCRIPT as the UTF-8 text it is: the main window's script for its top frame.
inline std::string_view page_bridge_script() {
  return {reinterpret_cast<const char*>(PAGE_BRIDGE_SCRIPT.data()), PAGE_BRIDGE_SCRIPT.size()};
}

}  // namespace bridge
