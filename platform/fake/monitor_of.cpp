/*
 * Picks a window's monitor in two passes over the list: the first looks for the largest shared
 * area with a work area, and the second, reached when nothing overlaps, for the smallest distance.
 * Both treat the axes separately as spans.
 */
#include "platform/fake/monitor_of.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform::fake {
namespace {

// Half-open range along one axis: `end` is the first coordinate past it.
struct Span {
  std::int64_t start;
  std::int64_t end;
};

Span horizontal(PhysicalPosition position, PhysicalSize size) {
  // Widened to 64 bits before adding, so a position near the 32-bit limit does not overflow.
  return {position.x, std::int64_t{position.x} + size.width};
}

Span vertical(PhysicalPosition position, PhysicalSize size) {
  return {position.y, std::int64_t{position.y} + size.height};
}

// Spans 0 to 382 and 300 to 1000 share 82; spans that merely touch share 0.
std::int64_t overlap(Span a, Span b) {
  return std::max<std::int64_t>(0, std::min(a.end, b.end) - std::max(a.start, b.start));
}

std::int64_t gap(Span a, Span b) {
  // At most one difference is positive for spans of non-negative length; overlapping spans give 0.
  return std::max<std::int64_t>({0, b.start - a.end, a.start - b.end});
}

}  // namespace

std::optional<Monitor> monitor_of(const std::vector<Monitor>& monitors, PhysicalPosition position,
                                  PhysicalSize size) {
  const Span window_x = horizontal(position, size);
  const Span window_y = vertical(position, size);
  const Monitor* best = nullptr;
  std::int64_t best_area = 0;
  for (const Monitor& monitor : monitors) {
    const WorkArea& area = monitor.work_area;
    const std::int64_t shared = overlap(window_x, horizontal(area.position, area.size)) *
                                overlap(window_y, vertical(area.position, area.size));
    // Strictly greater, so zero overlap never counts and the earlier monitor wins a tie.
    if (shared > best_area) {
      best = &monitor;
      best_area = shared;
    }
  }
  if (best != nullptr)
    return *best;

  double best_distance = std::numeric_limits<double>::infinity();
  for (const Monitor& monitor : monitors) {
    const WorkArea& area = monitor.work_area;
    const double dx = static_cast<double>(gap(window_x, horizontal(area.position, area.size)));
    const double dy = static_cast<double>(gap(window_y, vertical(area.position, area.size)));
    // Left squared, since comparing needs no root.
    const double distance = dx * dx + dy * dy;
    if (distance < best_distance) {
      best = &monitor;
      best_distance = distance;
    }
  }
  if (best == nullptr)
    return std::nullopt;
  return *best;
}

}  // namespace platform::fake
