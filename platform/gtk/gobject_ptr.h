#pragma once

#include <glib-object.h>

#include <utility>

namespace platform::gtk {

// Owns one reference to a GObject and drops it when it goes. `adopt` takes over a new or
// floating reference (a floating one is sunk, so the pointer owns it either way); `share`
// adds a reference of its own to an object someone else owns.
template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  static GObjectPtr adopt(T* object) {
    if (object != nullptr && g_object_is_floating(object)) {
      g_object_ref_sink(object);
    }
    return GObjectPtr(object);
  }
  static GObjectPtr share(T* object) {
    if (object != nullptr) {
      g_object_ref(object);
    }
    return GObjectPtr(object);
  }

  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() { reset(); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() {
    if (object_ != nullptr) {
      g_object_unref(std::exchange(object_, nullptr));
    }
  }

 private:
  explicit GObjectPtr(T* object) : object_(object) {}

  T* object_ = nullptr;
};

}  // namespace platform::gtk
