#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class Modifier { none, optional, zero_or_more, one_or_more };

struct Part {
  PartType type = PartType::fixed_text;
  std::u32string value;
  Modifier modifier = Modifier::none;
  std::u32string name;
  std::u32string prefix;
  std::u32string suffix;
};

// How one component's pattern is read: the separator that a segment wildcard stops at and
// the character that may lead a named group as its prefix.
struct PatternOptions {
  std::u32string delimiter;
  std::u32string prefix;
  bool ignore_case = false;
};

// Canonicalises fixed text of a component; none when the text cannot be in that component.
using EncodingCallback = std::function<std::optional<std::u32string>(std::u32string_view)>;

// None when the pattern string is malformed or its text does not canonicalise.
std::optional<std::vector<Part>> parse_pattern_string(std::u32string_view input,
                                                      const PatternOptions& options,
                                                      const EncodingCallback& encode);

// In the grammar of std::regex's ECMAScript dialect.
std::u32string generate_regexp(const std::vector<Part>& parts, const PatternOptions& options);

std::u32string generate_pattern_string(const std::vector<Part>& parts,
                                       const PatternOptions& options);

std::u32string escape_pattern_string(std::u32string_view input);

}  // namespace platform::detail
