#include "origin_of.h"

#include <glib.h>

#include <string>

#include "owned_gstring.h"

namespace platform::gtk {

std::optional<std::string> origin_of(std::string_view address) {
  // A string_view need not end in a null character, which the GLib parser relies on.
  std::string text(address);
  GError* error = nullptr;
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &error);
  if (!uri) {
    g_error_free(error);
    return std::nullopt;
  }
  std::optional<std::string> origin;
  const char* host = g_uri_get_host(uri);
  if (host && *host) {
    OwnedGString scheme(g_ascii_strdown(g_uri_get_scheme(uri), -1));
    OwnedGString lower_host(g_ascii_strdown(host, -1));
    std::string scheme_text = scheme.get();
    int port = g_uri_get_port(uri);
    // GLib reports -1 when the address names no port; a scheme outside these four then gets 0.
    if (port < 0)
      port = (scheme_text == "https" || scheme_text == "wss") ? 443
             : (scheme_text == "http" || scheme_text == "ws") ? 80
                                                              : 0;
    origin = scheme_text + "://" + lower_host.get() + ":" + std::to_string(port);
  }
  g_uri_unref(uri);
  return origin;
}

}  // namespace platform::gtk
