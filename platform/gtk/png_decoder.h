#pragma once

#include <cstdint>
#include <span>

#include "platform/error.h"
#include "platform/image.h"

namespace platform::gtk {

// Decodes PNG bytes to 8-bit RGBA; an image without alpha gets an opaque one. Anything that
// is not a whole PNG image is an error. Any thread.
[[nodiscard]] Result<RgbaImage> decode_png(std::span<const std::uint8_t> png);

}  // namespace platform::gtk
