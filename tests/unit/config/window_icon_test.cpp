#include "config/window_icon.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

config::IconMaskReader mask_of(Bytes mask) {
  return [mask] { return platform::Result<Bytes>(mask); };
}

config::IconMaskReader unreadable_mask() {
  return [] { return platform::Result<Bytes>(platform::fail("mask unreadable")); };
}

TEST(IconSize, ReportedSizesBelowOneCountAs32) {
  EXPECT_EQ(config::icon_size_or_default(0), 32u);
  EXPECT_EQ(config::icon_size_or_default(-1), 32u);
  EXPECT_EQ(config::icon_size_or_default(1), 1u);
  EXPECT_EQ(config::icon_size_or_default(48), 48u);
}

TEST(IconPixels, BlueAndRedTradePlacesAndAlphaStaysWithoutReadingTheMask) {
  // Two pixels in blue, green, red, alpha order; one alpha byte is set, so the mask is
  // not needed (reading it would fail the conversion).
  Bytes colour = {0x10, 0x20, 0x30, 0x00, 0x01, 0x02, 0x03, 0x80,
                  0xAA, 0xBB, 0xCC, 0xFF, 0x00, 0x00, 0x00, 0x00};
  auto image = config::icon_pixels_to_rgba(2, colour, unreadable_mask());
  ASSERT_TRUE(image.has_value()) << image.error().message;
  EXPECT_EQ(image->width, 2u);
  EXPECT_EQ(image->height, 2u);
  EXPECT_EQ(image->pixels, (Bytes{0x30, 0x20, 0x10, 0x00, 0x03, 0x02, 0x01, 0x80, 0xCC, 0xBB, 0xAA,
                                  0xFF, 0x00, 0x00, 0x00, 0x00}));
}

TEST(IconPixels, WithoutAnyAlphaTheMaskDecidesWhatIsOpaque) {
  Bytes colour = {0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x00,
                  0x70, 0x80, 0x90, 0x00, 0xA0, 0xB0, 0xC0, 0x00};
  // Mask 0 is opaque; any other mask value, in any of its bytes, is transparent.
  Bytes mask = {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00,
                0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
  auto image = config::icon_pixels_to_rgba(2, colour, mask_of(mask));
  ASSERT_TRUE(image.has_value()) << image.error().message;
  EXPECT_EQ(image->pixels, (Bytes{0x30, 0x20, 0x10, 0xFF, 0x60, 0x50, 0x40, 0x00, 0x90, 0x80, 0x70,
                                  0x00, 0xC0, 0xB0, 0xA0, 0xFF}));
}

TEST(IconPixels, BitmapsOfTheWrongSizeOrAnUnreadableMaskGiveNoIcon) {
  Bytes transparent(2 * 2 * 4, 0);
  EXPECT_FALSE(config::icon_pixels_to_rgba(2, Bytes(15, 0xFF), unreadable_mask()).has_value());
  EXPECT_FALSE(config::icon_pixels_to_rgba(3, Bytes(16, 0xFF), unreadable_mask()).has_value());
  EXPECT_FALSE(config::icon_pixels_to_rgba(2, transparent, unreadable_mask()).has_value());
  EXPECT_FALSE(config::icon_pixels_to_rgba(2, transparent, mask_of(Bytes(12, 0))).has_value());
  // Sizes whose byte count would wrap around, or an icon of no pixels at all.
  EXPECT_FALSE(config::icon_pixels_to_rgba(1u << 31, Bytes{}, mask_of(Bytes{})).has_value());
  EXPECT_FALSE(config::icon_pixels_to_rgba(0, Bytes{}, mask_of(Bytes{})).has_value());
}

TEST(WindowIcon, IsTheIconArtAtTheStandardSize) {
  auto icon = config::window_icon_from_resource();
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
  ASSERT_EQ(icon->pixels.size(), 32u * 32u * 4u);
  auto alpha_at = [&](std::size_t x, std::size_t y) { return icon->pixels[(y * 32 + x) * 4 + 3]; };
  // The rounded tile leaves the corners clear and fills the middle.
  EXPECT_EQ(alpha_at(0, 0), 0);
  EXPECT_EQ(alpha_at(16, 16), 255);
}

}  // namespace
