#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Files built into the program (see CMakeLists.txt).
namespace embedded {
extern const std::span<const std::uint8_t> PAGE_BRIDGE_SCRIPT;
extern const std::span<const std::uint8_t> TRAY_ICON_PNG;
}  // namespace embedded

namespace shell {

using embedded::PAGE_BRIDGE_SCRIPT;

// PAGE_BRIDGE_SCRIPT as the UTF-8 text it is.
inline std::string_view page_bridge_script() {
  return {reinterpret_cast<const char*>(PAGE_BRIDGE_SCRIPT.data()), PAGE_BRIDGE_SCRIPT.size()};
}

// icons/icon.png: the tray image.
using embedded::TRAY_ICON_PNG;

}  // namespace shell
