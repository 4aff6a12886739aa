/*
 * Checks the depth counter on its own, then the bounded parser, which refuses text that is too
 * long, too deeply nested or not JSON. The two share the default depth limit of 128 used here.
 */
#include "platform/json_bounded.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::json_nesting_depth;
using platform::json_parse_bounded;
using platform::JsonBounds;

// Gives 2 * depth bytes: even 100,000 levels make 200,000 bytes, well under the 1 << 20 allowed
// below, so depth and not size causes the refusal.
std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonNestingDepth, CountsBracketsOutsideStringsOnly) {
  struct Case {
    std::string text;
    std::size_t depth;
  };
  // In the fourth text the escaped quote keeps the string open, so its "[{" does not count; the
  // depth of 3 comes from the outer object, the array and the empty object.
  const Case cases[] = {
      {"5", 0},
      {"\"[[[[\"", 0},
      {"[1, [2, {\"a\": [3]}]]", 4},
      {R"({"a": "\"[{", "b": [{}]})", 3},
      {"]]]][", 1},  // unbalanced closers never wrap below zero
      {nested_arrays(128), 128},
  };
  for (const Case& c : cases)
    EXPECT_EQ(json_nesting_depth(c.text, 1000), c.depth) << c.text;
}

TEST(JsonNestingDepth, StopsPastTheLimit) {
  // The count ends one past the limit, at 129, which is enough to tell that it was exceeded.
  EXPECT_EQ(json_nesting_depth(nested_arrays(100'000), 128), 129u);
}

TEST(JsonParseBounded, AdmitsTheBoundAndRefusesPastIt) {
  auto at_bound = json_parse_bounded(nested_arrays(128), JsonBounds{.max_bytes = 1 << 20});
  ASSERT_TRUE(at_bound.has_value());
  EXPECT_TRUE(at_bound->is_array());

  auto past = json_parse_bounded(nested_arrays(129), JsonBounds{.max_bytes = 1 << 20});
  ASSERT_FALSE(past.has_value());
  EXPECT_NE(past.error().message.find("deeper than 128"), std::string::npos);

  // 100,000 levels: refused without any recursion over them.
  EXPECT_FALSE(json_parse_bounded(nested_arrays(100'000), JsonBounds{.max_bytes = 1 << 20}));
}

TEST(JsonParseBounded, RefusesOversizedTextAndNonJson) {
  // The text is 7 bytes long, so the size bound is inclusive: 7 admits it and 6 does not.
  EXPECT_FALSE(json_parse_bounded("[1,2,3]", JsonBounds{.max_bytes = 6}));
  EXPECT_TRUE(json_parse_bounded("[1,2,3]", JsonBounds{.max_bytes = 7}));
  // "{}}" has text left over after a complete value, and 1e400 is beyond the range of a double.
  for (const char* text : {"", "{", "NaN", "{}}", "[1e400]", "tru"})
    EXPECT_FALSE(json_parse_bounded(text, JsonBounds{.max_bytes = 100})) << text;
}

}  // namespace
