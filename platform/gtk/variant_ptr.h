#pragma once

#include <glib.h>

#include <utility>

namespace platform::gtk {

// Owns one reference to a GVariant. `adopt` takes over a new or floating reference (a
// floating one is sunk); `share` adds a reference of its own.
class VariantPtr {
 public:
  VariantPtr() = default;
  static VariantPtr adopt(GVariant* value) {
    if (value != nullptr && g_variant_is_floating(value)) {
      g_variant_ref_sink(value);
    }
    return VariantPtr(value);
  }
  static VariantPtr share(GVariant* value) {
    return VariantPtr(value != nullptr ? g_variant_ref(value) : nullptr);
  }

  VariantPtr(VariantPtr&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  VariantPtr& operator=(VariantPtr&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = std::exchange(other.value_, nullptr);
    }
    return *this;
  }
  VariantPtr(const VariantPtr&) = delete;
  VariantPtr& operator=(const VariantPtr&) = delete;
  ~VariantPtr() { reset(); }

  GVariant* get() const { return value_; }
  explicit operator bool() const { return value_ != nullptr; }
  void reset() {
    if (value_ != nullptr) {
      g_variant_unref(std::exchange(value_, nullptr));
    }
  }

 private:
  explicit VariantPtr(GVariant* value) : value_(value) {}

  GVariant* value_ = nullptr;
};

}  // namespace platform::gtk
