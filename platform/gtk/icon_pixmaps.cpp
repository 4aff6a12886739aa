/*
 * Turns an RGBA image into the list of ARGB pixmaps for a tray icon. The image is checked,
 * wrapped, scaled down to each listed size below its longer side, and each result is reordered and
 * appended to one variant builder. Nothing is scaled up: a small image goes out at its own size,
 * as the last entry.
 */
#include "icon_pixmaps.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "gobject_ptr.h"

namespace platform::gtk {
namespace {

// Must stay ascending: the loop stops at the first size that is not below the longer side.
constexpr std::array<int, 6> tray_sizes{16, 22, 24, 32, 48, 64};
// Side length up to which the source itself is sent besides the scaled copies.
constexpr int largest_sent_side = 64;
// gdk-pixbuf counts bytes in int: keep every row and the whole buffer within it.
constexpr std::uint32_t largest_side = 16384;

void append_pixmap(GVariantBuilder* pixmaps, GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* rgba = gdk_pixbuf_read_pixels(pixbuf);

  std::vector<guint8> argb(static_cast<std::size_t>(width) * height * 4);
  std::size_t out = 0;
  for (int row = 0; row < height; ++row) {
    // Rows start a stride apart, which may exceed width * 4; stepping this way keeps padding out
    // of the packed output.
    const guint8* pixel = rgba + static_cast<std::size_t>(row) * stride;
    for (int column = 0; column < width; ++column, pixel += 4) {
      argb[out++] = pixel[3];
      argb[out++] = pixel[0];
      argb[out++] = pixel[1];
      argb[out++] = pixel[2];
    }
  }
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  g_variant_builder_add(pixmaps, "(ii@ay)", width, height, bytes);
}

}  // namespace

Result<VariantPtr> icon_pixmaps(const RgbaImage& image) {
  // The side limits come before the product: 16384 * 16384 * 4 is 2^30 bytes, which an int still
  // holds.
  if (image.width == 0 || image.height == 0 || image.width > largest_side ||
      image.height > largest_side ||
      image.pixels.size() != std::size_t{image.width} * image.height * 4) {
    return fail("The tray image has no pixels or fewer or more than its size says");
  }
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  // The pixbuf only borrows the pixels, which outlive it within this function.
  auto source = GObjectPtr<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_data(image.pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, width, height,
                               width * 4, nullptr, nullptr));
  const int longest_side = std::max(width, height);

  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  for (const int size : tray_sizes) {
    if (size >= longest_side) {
      break;
    }
    // Multiplying first keeps the ratio: 100x40 at size 16 gives 16x6. A 1000x10 strip would get
    // height 0, hence the minimum of 1.
    const int scaled_width = std::max(1, width * size / longest_side);
    const int scaled_height = std::max(1, height * size / longest_side);
    auto scaled = GObjectPtr<GdkPixbuf>::adopt(
        gdk_pixbuf_scale_simple(source.get(), scaled_width, scaled_height, GDK_INTERP_BILINEAR));
    if (!scaled) {
      g_variant_builder_clear(&pixmaps);
      return fail("Out of memory while scaling the tray image");
    }
    append_pixmap(&pixmaps, scaled.get());
  }
  // A longer side of exactly 64 ended the loop unscaled, so that size is sent once, here.
  if (longest_side <= largest_sent_side) {
    append_pixmap(&pixmaps, source.get());
  }
  return VariantPtr::adopt(g_variant_builder_end(&pixmaps));
}

}  // namespace platform::gtk
