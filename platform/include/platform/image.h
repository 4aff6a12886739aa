#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// 4 bytes per pixel in red, green, blue, alpha order, rows top to bottom.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

}  // namespace platform
