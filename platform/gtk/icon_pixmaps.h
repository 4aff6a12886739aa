#pragma once

#include "platform/error.h"
#include "platform/image.h"
#include "variant_ptr.h"

namespace platform::gtk {

// The image as a StatusNotifierItem icon, D-Bus type a(iiay): ARGB32 pixels in network
// byte order, at the few small sizes that trays draw. A large source image is never sent
// whole, since the host reads the property in one message. An image whose pixel count does
// not match its size is an error.
[[nodiscard]] Result<VariantPtr> icon_pixmaps(const RgbaImage& image);

}  // namespace platform::gtk
