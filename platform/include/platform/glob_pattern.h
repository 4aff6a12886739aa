#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform {

// A shell-style glob over whole texts, as used for window and web-view labels and for the
// URL opener's scope values: `*` matches any run of characters (slashes included), `?` one
// character, `[abc]`, `[a-z]` and `[!abc]` one character of (or not of) a set. Everything
// else matches itself, case-sensitively. A `[` that opens no complete set is an error.
class GlobPattern {
 public:
  [[nodiscard]] static Result<GlobPattern> compile(std::string_view pattern);

  bool matches(std::string_view text) const;
  const std::string& source() const { return source_; }

  enum class TokenKind { literal, any_one, any_run, set };
  struct CodePointRange {
    char32_t first;
    char32_t last;
  };
  struct Token {
    TokenKind kind = TokenKind::literal;
    char32_t literal = 0;
    bool negated = false;
    std::vector<CodePointRange> ranges;
  };

 private:
  GlobPattern() = default;
  std::string source_;
  std::vector<Token> tokens_;
};

// The shell's step that turns a label pattern of the built-in grant into a glob.
[[nodiscard]] Result<GlobPattern> glob_compile(std::string_view text);

}  // namespace platform
