#pragma once

#include <cstdint>

namespace platform {

// Physical pixels are the screen's own; logical pixels are physical pixels divided by the
// window's scale factor.
struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

// The monitor's area less the system's bars (panels, docks), physical pixels.
struct WorkArea {
  PhysicalPosition position;
  PhysicalSize size;
  friend bool operator==(const WorkArea&, const WorkArea&) = default;
};

struct Monitor {
  WorkArea work_area;
  double scale_factor = 1.0;
};

}  // namespace platform
