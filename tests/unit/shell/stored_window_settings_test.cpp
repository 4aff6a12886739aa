/*
 * Writes a settings file, opens it through the fake application's store and checks the values that
 * read_stored_window_settings makes of it. Missing or unusable entries must fall back to no
 * position, 380 x 700 and not on top.
 */
#include "shell/stored_window_settings.h"

#include <gtest/gtest.h>

#include <limits>

#include "shell_test_app.h"

namespace shell {
namespace {

using platform::PhysicalPosition;

// A null file means that none is written, which differs from a file with broken contents. The
// position is a pair: it is there only if both x and y can be used.
struct SettingsCase {
  const char* name;
  const char* file;
  std::optional<PhysicalPosition> position;
  std::uint32_t width;
  std::uint32_t height;
  bool always_on_top;
};

class StoredWindowSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(StoredWindowSettingsTest, ReadsTheFileByTheRules) {
  const SettingsCase& c = GetParam();
  testing::ShellTestApp test;
  if (c.file != nullptr)
    test.write_settings(c.file);
  auto store = test.app->settings().open("settings.json");
  // Opening must succeed even without a file or with broken JSON; such input shows up as defaults
  // and not as an error.
  ASSERT_TRUE(store);

  const StoredWindowSettings settings = read_stored_window_settings(**store);

  EXPECT_EQ(settings.position, c.position);
  EXPECT_EQ(settings.width, c.width);
  EXPECT_EQ(settings.height, c.height);
  EXPECT_EQ(settings.always_on_top, c.always_on_top);
}

// The two ends of the range, reached below by wrapping: 2147483648 keeps its low 32 bits and
// becomes int32_min, and -2147483649 becomes int32_max.
constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();

// Whole numbers are cut to their low 32 bits: 4294967306 is 2^32 + 10 and gives 10, and 4294968296
// gives a width of 1000. A negative width is not cut this way, or -5 would become 4294967291 and
// pass the minimum; it gives 380. Numbers written with a decimal point are refused even when
// whole, as are strings. An x of 9223372036854775808 does not fit a signed 64-bit integer and
// leaves no position.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredWindowSettingsTest,
    ::testing::Values(
        SettingsCase{"no_file", nullptr, std::nullopt, 380, 700, false},
        SettingsCase{"broken_file", "{\"x\": 1,", std::nullopt, 380, 700, false},
        SettingsCase{"full", R"({"x": 10, "y": 20, "w": 500, "h": 900, "alwaysTop": true})",
                     PhysicalPosition{10, 20}, 500, 900, true},
        SettingsCase{"x_floating_point", R"({"x": 100.5, "y": 20})", std::nullopt, 380, 700, false},
        SettingsCase{"x_whole_floating_point", R"({"x": 100.0, "y": 20})", std::nullopt, 380, 700,
                     false},
        SettingsCase{"y_absent", R"({"x": 10})", std::nullopt, 380, 700, false},
        SettingsCase{"y_string", R"({"x": 10, "y": "20"})", std::nullopt, 380, 700, false},
        SettingsCase{"x_beyond_32_bits", R"({"x": 4294967306, "y": 0})", PhysicalPosition{10, 0},
                     380, 700, false},
        SettingsCase{"negative_x", R"({"x": -1920, "y": 0})", PhysicalPosition{-1920, 0}, 380, 700,
                     false},
        SettingsCase{"low_bits_wrap_to_sign", R"({"x": 2147483648, "y": -2147483649})",
                     PhysicalPosition{int32_min, int32_max}, 380, 700, false},
        SettingsCase{"x_beyond_signed_64_bits", R"({"x": 9223372036854775808, "y": 0})",
                     std::nullopt, 380, 700, false},
        SettingsCase{"w_below_minimum", R"({"w": 200, "h": 300})", std::nullopt, 380, 700, false},
        SettingsCase{"w_negative", R"({"w": -5})", std::nullopt, 380, 700, false},
        SettingsCase{"w_floating_point", R"({"w": 500.0})", std::nullopt, 380, 700, false},
        SettingsCase{"w_string", R"({"w": "800"})", std::nullopt, 380, 700, false},
        SettingsCase{"w_beyond_32_bits", R"({"w": 4294968296, "h": 4294968296})", std::nullopt,
                     1000, 1000, false},
        SettingsCase{"w_largest_unsigned", R"({"w": 18446744073709551615})", std::nullopt,
                     4294967295u, 700, false},
        SettingsCase{"always_top_string", R"({"alwaysTop": "true"})", std::nullopt, 380, 700,
                     false},
        SettingsCase{"always_top_number", R"({"alwaysTop": 1})", std::nullopt, 380, 700, false},
        SettingsCase{"always_top_false", R"({"alwaysTop": false})", std::nullopt, 380, 700, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shell
