#include "shell/window_geometry.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "shell/window_constants.h"

namespace shell {
namespace {

// A query that fails counts as "not in that state": better one save too many than none.
bool answers_yes(const platform::Result<bool>& answer) {
  return answer.value_or(false);
}

bool in_normal_state(platform::Window& window) {
  if (answers_yes(window.is_minimized()))
    return false;
  if (answers_yes(window.is_maximized()))
    return false;
  return !answers_yes(window.is_fullscreen());
}

// Rounded to the nearest pixel, so that 1050 / 1.5 is 700 even when the division lands a hair
// below it.
std::optional<std::uint32_t> to_logical(std::uint32_t physical, double scale_factor) {
  const double logical = std::round(physical / scale_factor);
  if (!(logical >= 0) || logical > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;
  return static_cast<std::uint32_t>(logical);
}

}  // namespace

void save_window_geometry(platform::App& app, platform::Window& window) {
  if (!in_normal_state(window))
    return;
  const auto position = window.outer_position();
  if (!position)
    return;
  const auto inner_size = window.inner_size();
  if (!inner_size)
    return;
  const auto scale_factor = window.scale_factor();
  // A scale factor of zero, below zero or NaN would turn the size into garbage.
  if (!scale_factor || !std::isfinite(*scale_factor) || *scale_factor <= 0)
    return;
  const auto width = to_logical(inner_size->width, *scale_factor);
  const auto height = to_logical(inner_size->height, *scale_factor);
  if (!width || !height)
    return;

  const auto store = app.settings().open(SETTINGS_FILE);
  if (!store)
    return;
  (*store)->set("x", position->x);
  (*store)->set("y", position->y);
  (*store)->set("w", *width);
  (*store)->set("h", *height);
  (void)(*store)->save();
}

}  // namespace shell
