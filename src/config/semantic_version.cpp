/*
 * Splits a version string into three numbers and two identifier lists, or fails with an error that
 * quotes the whole input. The text is cut from the right: first the build part after '+', then the
 * pre-release part after '-', and last the three dotted numbers. The helpers get the full text
 * along with their own piece, so that an error names the version and not the fragment.
 */
#include "config/semantic_version.h"

#include <charconv>
#include <string>

namespace config {

namespace {

platform::Error invalid_version(std::string_view text) {
  return platform::Error{"invalid semantic version \"" + std::string(text) + "\""};
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Empty text counts as numeric here, so both callers test for emptiness themselves.
bool is_numeric(std::string_view text) {
  for (char c : text) {
    if (!is_digit(c))
      return false;
  }
  return true;
}

platform::Result<std::uint64_t> parse_number(std::string_view text, std::string_view whole) {
  // Leading zeros are not allowed, so that every version has one spelling.
  if (text.empty() || !is_numeric(text) || (text.size() > 1 && text.front() == '0')) {
    return std::unexpected(invalid_version(whole));
  }
  std::uint64_t value = 0;
  // A number above 18446744073709551615 makes from_chars report an error, so it is rejected and
  // never wraps.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::unexpected(invalid_version(whole));
  }
  return value;
}

// Pre-release identifiers use no_leading_zero and build identifiers use any: "1.0.0-01" fails,
// while "1.0.0+01" passes.
enum class NumericRule { no_leading_zero, any };

platform::Result<std::vector<std::string>> parse_identifiers(std::string_view text,
                                                             NumericRule rule,
                                                             std::string_view whole) {
  std::vector<std::string> identifiers;
  while (true) {
    auto dot = text.find('.');
    auto identifier = text.substr(0, dot);
    bool valid = !identifier.empty();
    for (char c : identifier)
      valid = valid && is_identifier_char(c);
    if (valid && rule == NumericRule::no_leading_zero && is_numeric(identifier) &&
        identifier.size() > 1 && identifier.front() == '0') {
      valid = false;
    }
    if (!valid)
      return std::unexpected(invalid_version(whole));
    identifiers.emplace_back(identifier);
    if (dot == std::string_view::npos)
      return identifiers;
    // A trailing dot leaves empty text for the next round, which rejects it, so "1.0.0-rc." fails.
    text.remove_prefix(dot + 1);
  }
}

}  // namespace

platform::Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  std::string_view rest = text;
  SemanticVersion version;

  std::string_view build;
  // The build part has to go first because it may hold a '-' itself: in "1.0.0+a-b" the dash
  // belongs to the build and starts no pre-release.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    build = rest.substr(plus + 1);
    rest = rest.substr(0, plus);
    auto identifiers = parse_identifiers(build, NumericRule::any, text);
    if (!identifiers)
      return std::unexpected(identifiers.error());
    version.build = std::move(*identifiers);
  }
  // Only the first dash separates, so "1.0.0-a-b" has the single identifier "a-b".
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    auto identifiers = parse_identifiers(rest.substr(dash + 1), NumericRule::no_leading_zero, text);
    if (!identifiers)
      return std::unexpected(identifiers.error());
    version.pre_release = std::move(*identifiers);
    rest = rest.substr(0, dash);
  }

  std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t index = 0; index < 3; ++index) {
    auto dot = rest.find('.');
    bool last = index == 2;
    if (last != (dot == std::string_view::npos)) {
      return std::unexpected(invalid_version(text));
    }
    auto number = parse_number(rest.substr(0, dot), text);
    if (!number)
      return std::unexpected(number.error());
    *parts[index] = *number;
    if (!last)
      rest.remove_prefix(dot + 1);
  }
  return version;
}

}  // namespace config
