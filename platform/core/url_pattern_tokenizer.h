#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

enum class TokenType {
  open,
  close,
  regexp,
  name,
  character,
  escaped_character,
  other_modifier,
  asterisk,
  end,
  invalid_character,
};

struct Token {
  TokenType type = TokenType::end;
  std::size_t index = 0;  // in code points
  std::u32string value;
};

// Strict: a malformed name, regexp or escape fails the whole pattern. Lenient (constructor
// strings): it becomes an invalid-character token and the component parser decides.
enum class TokenizePolicy { strict, lenient };

// None only under the strict policy.
std::optional<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy);

bool is_valid_name_code_point(char32_t c, bool first);

}  // namespace platform::detail
