#pragma once

#include <cstdint>
#include <optional>

#include "platform/geometry.h"
#include "platform/settings_store.h"

namespace shell {

// What the main window starts with, as read from `settings.json`.
struct StoredWindowSettings {
  // The outer top-left corner, physical pixels; only when both `x` and `y` are usable.
  std::optional<platform::PhysicalPosition> position;
  // The inner size, logical pixels, never below the minimum.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool always_on_top = false;
};

// Values of another JSON type count as absent; a floating-point number is never taken for
// an integer, however round it is.
StoredWindowSettings read_stored_window_settings(const platform::SettingsStore& store);

}  // namespace shell
