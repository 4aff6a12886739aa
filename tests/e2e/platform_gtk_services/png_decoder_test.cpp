/*
 * Builds small images with known pixel values, encodes them through GdkPixbuf and checks what
 * decode_png() makes of the bytes. One test compares every decoded pixel with the formula used to
 * fill it, with and without alpha; the other feeds input that must be refused.
 */
#include "png_decoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gobject_ptr.h"

namespace velmor_test {
namespace {

using platform::gtk::GObjectPtr;

// A 3 x 2 image whose pixel (x, y) is (x * 80, y * 100, 7, alpha of 50 + x) and encoded as
// `format`.
enum class Alpha { with, without };

std::vector<std::uint8_t> encoded_image(Alpha alpha, const char* format) {
  const bool with_alpha = alpha == Alpha::with;
  auto pixbuf =
      GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new(GDK_COLORSPACE_RGB, with_alpha, 8, 3, 2));
  const int channels = with_alpha ? 4 : 3;
  guint8* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      // Rows may be padded, so the row offset uses the stride: three RGB pixels take 9 bytes, but
      // the next row can start later.
      guint8* pixel = pixels + y * stride + x * channels;
      pixel[0] = static_cast<guint8>(x * 80);
      pixel[1] = static_cast<guint8>(y * 100);
      pixel[2] = 7;
      if (with_alpha) {
        // Alpha runs from 50 to 52 and is never 255, so a decoder that dropped it and filled in
        // opaque would be noticed.
        pixel[3] = static_cast<guint8>(50 + x);
      }
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, format, nullptr, nullptr));
  // The bytes are copied because the buffer belongs to GLib and is released with g_free on the
  // next line.
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  g_free(buffer);
  return bytes;
}

TEST(DecodePngTest, GivesTightRgbaRowsWithAlphaAddedWhereThePngHasNone) {
  for (const Alpha alpha : {Alpha::with, Alpha::without}) {
    const bool with_alpha = alpha == Alpha::with;
    auto image = platform::gtk::decode_png(encoded_image(alpha, "png"));
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->height, 2u);
    // 3 x 2 pixels of 4 bytes make 24, which leaves no room for row padding.
    ASSERT_EQ(image->pixels.size(), 3u * 2u * 4u);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        // Pixel (2, 1) starts at byte (1 * 3 + 2) * 4 = 20 and must read 160, 100, 7, then 52 with
        // alpha or 255 without.
        const std::uint8_t* pixel = &image->pixels[(y * 3 + x) * 4];
        EXPECT_EQ(pixel[0], x * 80);
        EXPECT_EQ(pixel[1], y * 100);
        EXPECT_EQ(pixel[2], 7);
        EXPECT_EQ(pixel[3], with_alpha ? 50 + x : 255) << "alpha " << with_alpha;
      }
    }
  }
}

TEST(DecodePngTest, RefusesWhatIsNotAWholePng) {
  const std::vector<std::uint8_t> png = encoded_image(Alpha::with, "png");
  // The first half still begins like a real PNG, so refusing it takes more than a look at the
  // signature.
  const std::vector<std::uint8_t> cut(png.begin(), png.begin() + png.size() / 2);
  const std::vector<std::uint8_t> garbage{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'g'};
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases{
      {"empty", {}},
      {"cut short", cut},
      {"not an image", garbage},
      {"another format", encoded_image(Alpha::without, "bmp")},
  };
  for (const auto& [name, bytes] : cases) {
    auto image = platform::gtk::decode_png(bytes);
    EXPECT_FALSE(image) << name;
    if (!image) {
      // A refusal must also carry some text; its wording is left open.
      EXPECT_FALSE(image.error().message.empty()) << name;
    }
  }
}

}  // namespace
}  // namespace velmor_test
