/*
 * Converts time points to whole milliseconds since the Unix epoch, from the clock's smallest value
 * to its largest.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

namespace {

using std::chrono::system_clock;
using namespace std::chrono_literals;

struct UnixTimeCase {
  system_clock::duration since_epoch;
  std::uint64_t expected_ms;
};

class UnixTimeMsTest : public ::testing::TestWithParam<UnixTimeCase> {};

TEST_P(UnixTimeMsTest, CountsWholeMillisecondsSinceTheEpoch) {
  const system_clock::time_point time(GetParam().since_epoch);
  EXPECT_EQ(platform::unix_time_ms(time), GetParam().expected_ms);
}

constexpr auto kMaxTicks = std::numeric_limits<system_clock::rep>::max();

// Times before the epoch give 0 instead of wrapping to a huge unsigned number. Fractions are cut
// off, not rounded: 1,999,999 ns gives 1. The nanosecond literals convert implicitly only where
// the clock's tick is no coarser than a nanosecond.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnixTimeMsTest,
    ::testing::Values(
        UnixTimeCase{0ns, 0}, UnixTimeCase{-1ns, 0}, UnixTimeCase{-10'000s, 0},
        UnixTimeCase{system_clock::duration::min(), 0}, UnixTimeCase{999'999ns, 0},
        UnixTimeCase{1'999'999ns, 1},
        UnixTimeCase{std::chrono::duration_cast<system_clock::duration>(1'767'225'600'123'999us),
                     1'767'225'600'123},
        UnixTimeCase{
            system_clock::duration::max(),
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           system_clock::duration(kMaxTicks))
                                           .count())}));

}  // namespace
