/*
 * Checks that version texts parse into their parts, that malformed texts are refused with a
 * message quoting them, and that versions are ordered and written back correctly. The ordering and
 * writing tests go through version(), which parses a text that is expected to be valid, so a
 * parser fault shows up there too.
 */
#include "config/semantic_version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using config::compare_versions;
using config::parse_semantic_version;
using config::SemanticVersion;

// A failed parse is recorded and a default version returned, so the helper can stand inside an
// expression; ASSERT_TRUE cannot be used in a function that returns a value.
SemanticVersion version(const std::string& text) {
  auto parsed = parse_semantic_version(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(SemanticVersion{});
}

TEST(SemanticVersion, TheProductVersionHasNoPreReleaseOrBuildPart) {
  auto version = parse_semantic_version("0.1.2");
  ASSERT_TRUE(version.has_value()) << version.error().message;
  EXPECT_EQ(*version,
            (SemanticVersion{.major = 0, .minor = 1, .patch = 2, .pre_release = {}, .build = {}}));
}

TEST(SemanticVersion, PreReleaseAndBuildIdentifiersAreKeptApart) {
  // Just the first hyphen starts the pre-release part, so the later one stays inside "1-x". Build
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
  EXPECT_EQ(version.error().message,
            std::string("invalid semantic version \"") + GetParam() + "\"");
}

// 18446744073709551616 is 2^64, one more than an unsigned 64-bit number holds; it must be refused,
// not wrapped to 0. The leading zeros in "01.1.2" and "0.1.2-01" are refused as well, though build
// identifiers may have them.
INSTANTIATE_TEST_SUITE_P(Texts, MalformedVersion,
                         testing::Values("", "0.1", "0.1.2.3", "01.1.2", "0.1.x", "0..2", "v0.1.2",
                                         "0.1.2-", "0.1.2-01", "0.1.2-a..b", "0.1.2+", "0.1.2+a_b",
                                         " 0.1.2", "0.1.-2", "18446744073709551616.0.0"));

// Each version is lower than every one after it: the precedence examples of Semantic
// Versioning 2.0.0, numeric identifiers past 64 bits, and build identifiers, which order
// versions that precedence alone would tie.
TEST(SemanticVersion, OrdersByPrecedenceThenByBuild) {
  const std::vector<std::string> ascending = {
      "0.1.1",       "0.1.2-rc.1",    "0.1.2",
      "0.1.2+1",     "0.1.2+2",       "0.1.2+10",
      "0.1.2+10.a",  "0.1.2+a",       "0.1.3-beta.1",
      "0.1.3",       "0.2.0",         "0.10.0",
      "1.0.0-0",     "1.0.0-9",       "1.0.0-99999999999999999999999",
      "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
      "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
      "1.0.0-rc.1",  "1.0.0",         "2.0.0",
      "2.1.0",       "2.1.1",         "18446744073709551615.0.0",
  };
  for (std::size_t lower = 0; lower < ascending.size(); ++lower) {
    for (std::size_t higher = 0; higher < ascending.size(); ++higher) {
      // The 27 texts are compared in all 729 ordered pairs, each with itself included. The order
      // of the two indices is the expected result, so a comparison that is right in one direction
      // but not in the other fails.
      auto order = compare_versions(version(ascending[lower]), version(ascending[higher]));
      EXPECT_TRUE(order == (lower <=> higher))
          << ascending[lower] << " against " << ascending[higher];
    }
  }
}

TEST(SemanticVersion, BuildIdentifiersOfEqualValueButOtherSpellingDiffer) {
  // Just inequality is claimed here; which of the two spellings comes first is left open.
  EXPECT_TRUE(compare_versions(version("1.0.0+007"), version("1.0.0+7")) != 0);
  EXPECT_TRUE(compare_versions(version("1.0.0+007"), version("1.0.0+007")) == 0);
  EXPECT_TRUE(compare_versions(version("1.0.0-rc.1+a"), version("1.0.0-rc.1+a")) == 0);
}

TEST(SemanticVersion, WritesItsText) {
  // Each text must survive parsing and writing unchanged, including inner hyphens and the leading
  // zeros of build identifiers.
  for (const char* text : {"0.1.2", "1.0.0-rc.1", "1.0.0+build.007", "10.20.30-a-b.0+x-y.01"})
    EXPECT_EQ(config::to_string(version(text)), text);
}

}  // namespace
