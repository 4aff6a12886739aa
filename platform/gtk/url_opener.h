#pragma once

#include <string>

#include "platform/url_opener.h"

namespace platform::gtk {

// Hands an absolute address to the desktop's default handler for its scheme, as GIO finds
// it (the XDG MIME associations of x-scheme-handler/<scheme>). Any thread.
class GioUrlOpener final : public UrlOpener {
 public:
  // Launching the handler does not wait for it, so this answers inside the call.
  void open_external(std::string url, Done done) override { done(open(url)); }
  [[nodiscard]] Result<void> open(const std::string& url);
};

}  // namespace platform::gtk
