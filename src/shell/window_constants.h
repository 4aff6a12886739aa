#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace shell {

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";
inline constexpr std::string_view SETTINGS_FILE = "settings.json";

// Default and floor of the stored inner size, and the main window's minimum inner size,
// logical pixels. Also the outer size, in physical pixels, that the corner placement assumes
// when the real one cannot be read.
inline constexpr std::uint32_t MIN_WINDOW_WIDTH = 380;
inline constexpr std::uint32_t MIN_WINDOW_HEIGHT = 700;
// Gap between the window's frame and the work area's bottom-right corner, physical pixels.
inline constexpr std::int32_t EDGE_MARGIN = 16;
// Quiet time after the last move or resize before the geometry is written: a drag then
// costs one write, not hundreds.
inline constexpr std::chrono::milliseconds SAVE_DELAY{300};

}  // namespace shell
