#include "shell/window_placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/fake/fake_window.h"
#include "shell_test_app.h"

namespace shell {
namespace {

using platform::Monitor;
using platform::PhysicalPosition;
using platform::PhysicalSize;
using platform::fake::FakeWindow;
using platform::fake::FakeWindowState;
using platform::fake::WindowOperation;
using platform::fake::WindowRequest;

// A work area is an origin followed by a size, so the far edges are sums: the monitor on the right
// ends at 1920 + 1280 = 3200 and 30 + 994 = 1024. The corner position there is therefore (2802,
// 276) for a 382 x 732 window.
const Monitor primary{.work_area = {{0, 0}, {1920, 1040}}};
// Right of the primary one, with a panel at its top.
const Monitor right_of_primary{.work_area = {{1920, 30}, {1280, 994}}};
// The work area has negative x values, so a stored x of -1800 is valid while this monitor is
// attached. With the primary one alone, a stored x of -1920 is brought back to 0.
const Monitor left_of_primary{.work_area = {{-1920, 0}, {1920, 1040}}};

// One case is a starting state, at most one failing operation and the moves to expect from it.
struct PlacementCase {
  const char* name;
  std::vector<Monitor> monitors;
  // Where the system put the window when it was created.
  PhysicalPosition created_at;
  // The default frame is 2 x 32, so 380 x 700 inside is 382 x 732 outside.
  PhysicalSize inner_size;
  // Chooses the function under test: a value leads to place_at_stored_position, none to
  // place_in_corner.
  std::optional<PhysicalPosition> stored;
  std::optional<WindowOperation> failing;
  // In order of the calls. A refused move is listed as well, as corner_move_fails_quietly shows,
  // and an empty list means the window stays where the system put it.
  std::vector<WindowRequest> expected;
};

class WindowPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacementTest, MovesTheWindowAsExpected) {
  const PlacementCase& c = GetParam();
  // Fields not set here keep the fake's defaults, among them the 2 x 32 frame that turns
  // inner_size into the outer size.
  FakeWindowState state;
  state.monitors = c.monitors;
  state.outer_position = c.created_at;
  state.inner_size = c.inner_size;
  FakeWindow window(testing::main_window_options(), state);
  if (c.failing)
    window.fail(*c.failing);

  if (c.stored)
    place_at_stored_position(window, *c.stored);
  else
    place_in_corner(window);

  EXPECT_EQ(window.requests(), c.expected);
}

WindowRequest move_to(std::int32_t x, std::int32_t y) {
  return WindowRequest::move_to({x, y});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPlacementTest,
    ::testing::Values(PlacementCase{"corner_of_primary",
                                    {primary},
                                    {0, 0},
                                    {380, 700},
                                    {},
                                    {},
                                    {move_to(1920 - 382 - 16, 1040 - 732 - 16)}},
                      PlacementCase{"corner_of_the_monitor_it_is_on",
                                    {primary, right_of_primary},
                                    {2000, 100},
                                    {380, 700},
                                    {},
                                    {},
                                    {move_to(3200 - 382 - 16, 1024 - 732 - 16)}},
                      PlacementCase{"corner_without_monitor", {}, {0, 0}, {380, 700}, {}, {}, {}},
                      PlacementCase{"corner_monitor_query_fails",
                                    {primary},
                                    {0, 0},
                                    {380, 700},
                                    {},
                                    WindowOperation::current_monitor,
                                    {}},
                      PlacementCase{"corner_outer_size_unreadable",
                                    {primary},
                                    {0, 0},
                                    {500, 900},
                                    {},
                                    WindowOperation::outer_size,
                                    {move_to(1920 - 380 - 16, 1040 - 700 - 16)}},
                      // No room for the margin: inside the work area all the same.
                      PlacementCase{"corner_window_as_large_as_the_work_area",
                                    {primary},
                                    {0, 0},
                                    {1918, 1008},
                                    {},
                                    {},
                                    {move_to(0, 0)}},
                      PlacementCase{"corner_window_within_the_margin_of_the_work_area",
                                    {right_of_primary},
                                    {1920, 30},
                                    {1270, 960},
                                    {},
                                    {},
                                    {move_to(1920, 30)}},
                      PlacementCase{"corner_window_larger_than_the_work_area",
                                    {primary},
                                    {0, 0},
                                    {2000, 1200},
                                    {},
                                    {},
                                    {move_to(1920 - 2002, 1040 - 1232)}},
                      PlacementCase{"corner_move_fails_quietly",
                                    {primary},
                                    {0, 0},
                                    {380, 700},
                                    {},
                                    WindowOperation::set_position,
                                    {move_to(1522, 292)}},
                      PlacementCase{"stored_inside_moves_once",
                                    {primary},
                                    {0, 0},
                                    {380, 700},
                                    PhysicalPosition{100, 200},
                                    {},
                                    {move_to(100, 200)}},
                      PlacementCase{"stored_past_right_edge",
                                    {primary},
                                    {0, 0},
                                    {380, 700},
                                    PhysicalPosition{1700, 100},
                                    {},
                                    {move_to(1700, 100), move_to(1920 - 382, 100)}},
                      PlacementCase{"stored_above_top_edge",
                                    {primary},
                                    {0, 0},
                                    {380, 700},
                                    PhysicalPosition{100, -50},
                                    {},
                                    {move_to(100, -50), move_to(100, 0)}},
                      PlacementCase{"larger_than_work_area",
                                    {primary},
                                    {0, 0},
                                    {2000, 1200},
                                    PhysicalPosition{0, 0},
                                    {},
                                    {move_to(0, 0), move_to(1920 - 2002, 1040 - 1232)}},
                      PlacementCase{"stored_on_monitor_that_is_gone",
                                    {primary},
                                    {0, 0},
                                    {380, 700},
                                    PhysicalPosition{-1920, 300},
                                    {},
                                    {move_to(-1920, 300), move_to(0, 300)}},
                      PlacementCase{"stored_on_monitor_left_of_primary",
                                    {primary, left_of_primary},
                                    {0, 0},
                                    {380, 700},
                                    PhysicalPosition{-1800, 50},
                                    {},
                                    {move_to(-1800, 50)}},
                      PlacementCase{"stored_outer_position_unreadable",
                                    {primary},
                                    {0, 0},
                                    {380, 700},
                                    PhysicalPosition{1700, 100},
                                    WindowOperation::outer_position,
                                    {move_to(1700, 100)}},
                      PlacementCase{"stored_outer_size_unreadable",
                                    {primary},
                                    {0, 0},
                                    {380, 700},
                                    PhysicalPosition{1700, 100},
                                    WindowOperation::outer_size,
                                    {move_to(1700, 100)}},
                      PlacementCase{"stored_without_monitor",
                                    {},
                                    {0, 0},
                                    {380, 700},
                                    PhysicalPosition{1700, 100},
                                    {},
                                    {move_to(1700, 100)}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shell
