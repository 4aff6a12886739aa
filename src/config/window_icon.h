#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/error.h"
#include "platform/image.h"

namespace config {

// The size that stands in when the system reports no usable standard icon size.
inline constexpr std::uint32_t FALLBACK_ICON_SIZE = 32;

// The system's standard icon size as it reports it; below 1 counts as FALLBACK_ICON_SIZE.
std::uint32_t icon_size_or_default(int reported_size);

// Reads an icon's mask bitmap: 4 bytes per pixel, rows top to bottom, a pixel's mask value
// being all four bytes together.
using IconMaskReader = std::function<platform::Result<std::vector<std::uint8_t>>()>;

// Turns an icon's colour bitmap (`size` x `size` pixels of 4 bytes in blue, green, red,
// alpha order, rows top to bottom) into an RGBA image. A bitmap whose alpha is zero
// everywhere carries its transparency in the mask instead: such pixels become opaque where
// the mask is 0 and fully transparent elsewhere. The mask is read only then.
[[nodiscard]] platform::Result<platform::RgbaImage> icon_pixels_to_rgba(
    std::uint32_t size, std::vector<std::uint8_t> colour, const IconMaskReader& read_mask);

// The default window icon from the program's own icon art at the standard icon size, or
// none when it cannot be had; a missing icon is no failure.
std::optional<platform::RgbaImage> window_icon_from_resource();

}  // namespace config
