#pragma once

#include <string>

#include "platform/url_opener.h"

namespace platform::gtk {

// Hands an absolute address to the desktop's default handler for its scheme, as GIO finds
// it (the XDG MIME associations of x-scheme-handler/<scheme>). Any thread.
class GioUrlOpener final : public UrlOpener {
 public:
  [[nodiscard]] Result<void> open_external(const std::string& url) override;
};

}  // namespace platform::gtk
