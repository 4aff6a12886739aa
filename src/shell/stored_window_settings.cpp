/*
 * Reads the window's settings and replaces each unusable value on its own, so one bad entry does
 * not spoil the others. A bad coordinate leaves the position unset, a bad length becomes the
 * minimum, and a bad on-top value becomes false.
 */
#include "shell/stored_window_settings.h"

#include <algorithm>
#include <limits>

#include "shell/window_constants.h"

namespace shell {
namespace {

// A signed 64-bit JSON integer, taken by its low 32 bits as a signed number.
std::optional<std::int32_t> coordinate(const std::optional<platform::Json>& value) {
  if (!value || !value->is_number_integer())
    return std::nullopt;
  // Values of 2^63 and above do not fit a signed 64-bit integer and count as absent.
  if (value->is_number_unsigned() &&
      value->get<std::uint64_t>() > std::uint64_t{std::numeric_limits<std::int64_t>::max()})
    return std::nullopt;
  // Larger values are cut, not clamped: 4294967295 becomes -1 and 4294967296 becomes 0.
  const auto low_bits = static_cast<std::uint32_t>(value->get<std::int64_t>());
  return static_cast<std::int32_t>(low_bits);
}

// A non-negative JSON integer, taken by its low 32 bits and raised to `minimum`.
std::uint32_t length(const std::optional<platform::Json>& value, std::uint32_t minimum) {
  if (!value || !value->is_number_integer())
    return minimum;
  // Negative values must leave here, because the unsigned conversion below would turn -1 into
  // 4294967295.
  if (!value->is_number_unsigned() && value->get<std::int64_t>() < 0)
    return minimum;
  // The cut comes before the minimum is applied, so 4294967297 shrinks to 1 and is then raised to
  // `minimum`.
  const auto low_bits = static_cast<std::uint32_t>(value->get<std::uint64_t>());
  return std::max(low_bits, minimum);
}

}  // namespace

StoredWindowSettings read_stored_window_settings(const platform::SettingsStore& store) {
  const std::optional<std::int32_t> x = coordinate(store.get("x"));
  const std::optional<std::int32_t> y = coordinate(store.get("y"));
  const std::uint32_t width = length(store.get("w"), MIN_WINDOW_WIDTH);
  const std::uint32_t height = length(store.get("h"), MIN_WINDOW_HEIGHT);
  const std::optional<platform::Json> always_top = store.get("alwaysTop");

  StoredWindowSettings settings;
  if (x && y)
    settings.position = platform::PhysicalPosition{*x, *y};
  settings.width = width;
  settings.height = height;
  // The type is tested before the value is read; the number 1 or the text "true" gives false.
  settings.always_on_top = always_top && always_top->is_boolean() && always_top->get<bool>();
  return settings;
}

}  // namespace shell
