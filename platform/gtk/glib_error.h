#pragma once

#include <glib.h>

#include <memory>
#include <string_view>

#include "platform/error.h"

namespace platform::gtk {

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};

// Owns a GError that a GLib call filled in.
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// "<what>: <GLib's message>", or just `what` when GLib gave no error.
inline Error error_from(std::string_view what, const GError* error) {
  std::string message(what);
  if (error != nullptr && error->message != nullptr) {
    message += ": ";
    message += error->message;
  }
  return Error{std::move(message)};
}

}  // namespace platform::gtk
