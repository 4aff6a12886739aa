/*
 * Checks a raw icon bitmap and converts it to RGBA. icon_pixels_to_rgba bounds the size, compares
 * the byte count, fills in alpha from the mask when the bitmap has none, and then reorders the
 * colours. All of this happens in the one colour buffer, which is finally moved into the image.
 */
#include "config/window_icon.h"

#include <algorithm>
#include <string>
#include <utility>

namespace config {

namespace {

constexpr std::size_t BYTES_PER_PIXEL = 4;
constexpr std::uint32_t MAX_ICON_SIZE = 1u << 16;

// Alpha is the fourth byte of a pixel, hence the start at offset 3. A single non-zero alpha is
// enough for the bitmap to keep its own transparency.
bool has_any_alpha(const std::vector<std::uint8_t>& pixels) {
  for (std::size_t offset = 3; offset < pixels.size(); offset += BYTES_PER_PIXEL) {
    if (pixels[offset] != 0)
      return true;
  }
  return false;
}

platform::Error wrong_size(std::string_view what, std::size_t bytes, std::uint32_t size) {
  return platform::Error{std::string(what) + " holds " + std::to_string(bytes) + " bytes, not " +
                         std::to_string(std::size_t{size} * size * BYTES_PER_PIXEL) + " for " +
                         std::to_string(size) + "x" + std::to_string(size) + " pixels"};
}

}  // namespace

// The test comes before the cast, since -1 as an unsigned number would be 4294967295.
std::uint32_t icon_size_or_default(int reported_size) {
  return reported_size < 1 ? FALLBACK_ICON_SIZE : static_cast<std::uint32_t>(reported_size);
}

platform::Result<platform::RgbaImage> icon_pixels_to_rgba(std::uint32_t size,
                                                          std::vector<std::uint8_t> colour,
                                                          const IconMaskReader& read_mask) {
  // Past this the byte count below would overflow; no icon comes near it.
  if (size == 0 || size > MAX_ICON_SIZE) {
    return platform::fail("icon size " + std::to_string(size) + " is out of range");
  }
  // Widening the first factor keeps the product out of 32-bit arithmetic, where 65536 x 65536
  // would wrap to 0. A 32 x 32 icon needs 4096 bytes.
  const std::size_t expected_bytes = std::size_t{size} * size * BYTES_PER_PIXEL;
  // A bitmap of another size than asked for would be read past its end or cut short.
  if (colour.size() != expected_bytes) {
    return std::unexpected(wrong_size("icon bitmap", colour.size(), size));
  }

  if (!has_any_alpha(colour)) {
    auto mask = read_mask();
    if (!mask)
      return std::unexpected(mask.error());
    if (mask->size() != expected_bytes) {
      return std::unexpected(wrong_size("icon mask", mask->size(), size));
    }
    // Mask bytes 0, 0, 0, 0 give alpha 255; one non-zero byte among the four, as in 255, 255, 255,
    // 0, gives alpha 0.
    for (std::size_t offset = 0; offset < colour.size(); offset += BYTES_PER_PIXEL) {
      bool masked_out =
          std::any_of(mask->begin() + offset, mask->begin() + offset + BYTES_PER_PIXEL,
                      [](std::uint8_t byte) { return byte != 0; });
      colour[offset + 3] = masked_out ? 0 : 255;
    }
  }

  // Blue and red trade places while green and alpha stay: 10, 20, 30, 255 becomes 30, 20, 10, 255.
  for (std::size_t offset = 0; offset < colour.size(); offset += BYTES_PER_PIXEL) {
    std::swap(colour[offset], colour[offset + 2]);
  }
  return platform::RgbaImage{.width = size, .height = size, .pixels = std::move(colour)};
}

}  // namespace config
