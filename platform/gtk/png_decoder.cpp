#include "png_decoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "glib_error.h"
#include "gobject_ptr.h"

namespace platform::gtk {
namespace {

RgbaImage copy_rgba_rows(GdkPixbuf* pixbuf) {
  const auto width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
  const auto height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const std::size_t row_bytes = std::size_t{width} * 4;
  const guint8* source = gdk_pixbuf_read_pixels(pixbuf);

  RgbaImage image{.width = width, .height = height, .pixels = {}};
  image.pixels.resize(row_bytes * height);
  // Rows are padded to the stride, except that the last row may stop at its own end.
  for (std::uint32_t row = 0; row < height; ++row) {
    std::memcpy(image.pixels.data() + row * row_bytes, source + row * stride, row_bytes);
  }
  return image;
}

}  // namespace

Result<RgbaImage> decode_png(std::span<const std::uint8_t> png) {
  if (png.empty()) {
    return fail("The image is empty");
  }
  GError* raw_error = nullptr;
  // Asking for the PNG loader by name keeps every other format gdk-pixbuf knows out.
  auto loader =
      GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new_with_type("png", &raw_error));
  GErrorPtr error(raw_error);
  if (!loader) {
    return std::unexpected(error_from("No PNG decoder is available", error.get()));
  }
  const bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &raw_error);
  error.reset(raw_error);
  raw_error = nullptr;
  // Closed even after a failed write: a loader that is dropped open complains on stderr.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &raw_error : nullptr);
  if (!error) {
    error.reset(raw_error);
  }
  if (!written || !closed) {
    return std::unexpected(error_from("The image is not a readable PNG", error.get()));
  }
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (decoded == nullptr || gdk_pixbuf_get_bits_per_sample(decoded) != 8 ||
      gdk_pixbuf_get_colorspace(decoded) != GDK_COLORSPACE_RGB) {
    return fail("The image is not a readable PNG");
  }
  // gdk_pixbuf_add_alpha always makes a new pixbuf with four channels, opaque where the
  // PNG had no alpha.
  auto rgba = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  if (!rgba) {
    return fail("Out of memory while decoding the PNG image");
  }
  return copy_rgba_rows(rgba.get());
}

}  // namespace platform::gtk
