#include <span>

#include "config/window_icon.h"

namespace embedded {
// icons/32x32.rgba: the program's icon art at 32 x 32 pixels, red, green, blue, alpha.
extern const std::span<const std::uint8_t> window_icon_32_rgba;
}  // namespace embedded

namespace config {

// The Linux desktop reports no standard icon size of its own, so the icon art is built in at
// the size Windows reports by default.
std::optional<platform::RgbaImage> window_icon_from_resource() {
  const std::uint32_t size = icon_size_or_default(0);
  const auto& pixels = embedded::window_icon_32_rgba;
  if (pixels.size() != std::size_t{size} * size * 4)
    return std::nullopt;
  return platform::RgbaImage{
      .width = size, .height = size, .pixels = {pixels.begin(), pixels.end()}};
}

}  // namespace config
