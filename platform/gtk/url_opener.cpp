#include "url_opener.h"

#include <gio/gio.h>

#include "glib_error.h"

namespace platform::gtk {

Result<void> GioUrlOpener::open(const std::string& url) {
  if (g_uri_peek_scheme(url.c_str()) == nullptr) {
    return fail("Cannot open \"" + url + "\": it is not an absolute address");
  }
  GError* raw_error = nullptr;
  // Without a launch context GIO starts the handler detached and reaps it itself, so no
  // event loop is needed and any thread may call this.
  const gboolean launched = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &raw_error);
  GErrorPtr error(raw_error);
  if (!launched) {
    return std::unexpected(error_from("Cannot open \"" + url + "\"", error.get()));
  }
  return {};
}

}  // namespace platform::gtk
