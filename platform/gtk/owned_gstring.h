#pragma once

#include <glib.h>

namespace platform::gtk {

// Owns a string that GLib allocated ("transfer full") and releases it with g_free.
class OwnedGString {
 public:
  explicit OwnedGString(char* text) : text_(text) {}
  OwnedGString(const OwnedGString&) = delete;
  OwnedGString& operator=(const OwnedGString&) = delete;
  ~OwnedGString() { g_free(text_); }
  const char* get() const { return text_; }

 private:
  char* text_;
};

}  // namespace platform::gtk
