#pragma once

#include <cstdint>
#include <span>

// Files built into the program (see CMakeLists.txt).
namespace embedded {
extern const std::span<const std::uint8_t> TRAY_ICON_PNG;
}  // namespace embedded

namespace shell {

// icons/icon.png: the tray image.
using embedded::TRAY_ICON_PNG;

}  // namespace shell
