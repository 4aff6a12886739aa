/*
 * Parses version texts and compares the result field by field, or the error message for texts that
 * must be refused.
 */
#include "config/semantic_version.h"

#include <gtest/gtest.h>

namespace {

using config::parse_semantic_version;
using config::SemanticVersion;

TEST(SemanticVersion, TheProductVersionHasNoPreReleaseOrBuildPart) {
  auto version = parse_semantic_version("0.1.2");
  ASSERT_TRUE(version.has_value()) << version.error().message;
  EXPECT_EQ(*version,
            (SemanticVersion{.major = 0, .minor = 1, .patch = 2, .pre_release = {}, .build = {}}));
}

TEST(SemanticVersion, PreReleaseAndBuildIdentifiersAreKeptApart) {
  // Only the first hyphen starts the pre-release part, so "1-x" stays one identifier. Build
  // identifiers are kept as text, which preserves the zeros of "007".
  auto version = parse_semantic_version("10.20.30-rc.1-x+build.007");
  ASSERT_TRUE(version.has_value()) << version.error().message;
  EXPECT_EQ(*version, (SemanticVersion{.major = 10,
                                       .minor = 20,
                                       .patch = 30,
                                       .pre_release = {"rc", "1-x"},
                                       .build = {"build", "007"}}));
}

class MalformedVersion : public testing::TestWithParam<const char*> {};

TEST_P(MalformedVersion, IsRejectedWithItsText) {
  auto version = parse_semantic_version(GetParam());
  ASSERT_FALSE(version.has_value());
  // The message quotes the input unchanged, so the empty text gives a pair of empty quotes.
  EXPECT_EQ(version.error().message,
            std::string("invalid semantic version \"") + GetParam() + "\"");
}

// "0.1.2-01" fails for the leading zero of a numeric pre-release identifier. The last text starts
// with 2^64, one more than 64 unsigned bits can hold.
INSTANTIATE_TEST_SUITE_P(Texts, MalformedVersion,
                         testing::Values("", "0.1", "0.1.2.3", "01.1.2", "0.1.x", "0..2", "v0.1.2",
                                         "0.1.2-", "0.1.2-01", "0.1.2-a..b", "0.1.2+", "0.1.2+a_b",
                                         " 0.1.2", "0.1.-2", "18446744073709551616.0.0"));

}  // namespace
