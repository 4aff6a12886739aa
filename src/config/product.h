#pragma once

#include <string_view>

namespace config {

// The product's name in the window title, the tray tooltip, notifications and the version block.
inline constexpr std::string_view PRODUCT_NAME = "누리온빛";
inline constexpr std::string_view PRODUCT_VERSION = "0.1.2";
inline constexpr std::string_view PRODUCT_SHORT_NAME = "velmor";
inline constexpr std::string_view PRODUCT_AUTHORS = "Velmor";

}  // namespace config
