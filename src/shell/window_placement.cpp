#include "shell/window_placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "shell/window_constants.h"

namespace shell {
namespace {

// Work-area arithmetic mixes signed edges with unsigned lengths; done in 64 bits and brought
// back into the signed 32-bit range of screen coordinates.
std::int32_t to_coordinate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The far edge is applied last, so it wins over `start` when the window does not fit. With start
// 0, length 1920 and size 400, position 1800 would end at 2200 and becomes 1520.
std::int32_t clamp_axis(std::int32_t position, std::int32_t start, std::uint32_t length,
                        std::uint32_t size) {
  std::int64_t q = std::max(position, start);
  const std::int64_t end = std::int64_t{start} + length;
  if (q + size > end)
    q = end - size;
  return to_coordinate(q);
}

// The size that the corner placement assumes when the window cannot tell its own.
constexpr platform::PhysicalSize FALLBACK_OUTER_SIZE{MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT};

}  // namespace

platform::PhysicalPosition corner_position(const platform::WorkArea& work_area,
                                           platform::PhysicalSize outer_size) {
  // Widened before adding, since a negative 32-bit edge plus an unsigned width would wrap. A right
  // edge at 1920 and a 380 wide frame give x = 1920 - 380 - 16 = 1524.
  const std::int64_t right = std::int64_t{work_area.position.x} + work_area.size.width;
  const std::int64_t bottom = std::int64_t{work_area.position.y} + work_area.size.height;
  return {to_coordinate(right - outer_size.width - EDGE_MARGIN),
          to_coordinate(bottom - outer_size.height - EDGE_MARGIN)};
}

platform::PhysicalPosition clamp_into(const platform::WorkArea& work_area,
                                      platform::PhysicalPosition position,
                                      platform::PhysicalSize outer_size) {
  return {clamp_axis(position.x, work_area.position.x, work_area.size.width, outer_size.width),
          clamp_axis(position.y, work_area.position.y, work_area.size.height, outer_size.height)};
}

void place_in_corner(platform::Window& window) {
  const auto monitor = window.current_monitor();
  if (!monitor || !*monitor)
    return;
  const platform::PhysicalSize outer_size = window.outer_size().value_or(FALLBACK_OUTER_SIZE);
  // A window as large as the work area has no room for the margin: it is kept inside like a
  // stored position, rather than pushed past the work area's left and top edges.
  const platform::WorkArea& work_area = (*monitor)->work_area;
  (void)window.set_position(
      clamp_into(work_area, corner_position(work_area, outer_size), outer_size));
}

void place_at_stored_position(platform::Window& window, platform::PhysicalPosition position) {
  (void)window.set_position(position);
  // Read back because the window may not have landed exactly where it was sent; the clamping
  // starts from its actual position.
  const auto moved_to = window.outer_position();
  if (!moved_to)
    return;
  const auto outer_size = window.outer_size();
  if (!outer_size)
    return;
  const auto monitor = window.current_monitor();
  if (!monitor || !*monitor)
    return;
  const platform::PhysicalPosition inside =
      clamp_into((*monitor)->work_area, *moved_to, *outer_size);
  if (inside != *moved_to)
    (void)window.set_position(inside);
}

}  // namespace shell
