/*
 * Cuts a pattern string into tokens in one pass over its code points. The character at the current
 * index selects the kind of token; names and parenthesised regexps are read ahead by methods of
 * their own. The index stays at the start of a token until that token is added, while the next
 * index runs ahead of it. The policy decides whether an error stops the pass or becomes a token.
 */
#include "url_pattern_tokenizer.h"

namespace platform::detail {

namespace {

class Tokenizer {
 public:
  Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  std::optional<std::vector<Token>> run() {
    while (index_ < input_.size()) {
      seek(index_);
      if (code_point_ == U'*') {
        add_default(TokenType::asterisk);
      } else if (code_point_ == U'+' || code_point_ == U'?') {
        add_default(TokenType::other_modifier);
      } else if (code_point_ == U'\\') {
        // A backslash at the very end has nothing to escape. This test also keeps next() from
        // reading past the input.
        if (index_ == input_.size() - 1) {
          if (!error(next_index_, index_))
            return std::nullopt;
          continue;
        }
        const std::size_t escaped_index = next_index_;
        next();
        // The value starts behind the backslash, while the token's index still points at it: "\*"
        // gives the value "*".
        add_with_length(TokenType::escaped_character, next_index_, escaped_index);
      } else if (code_point_ == U'{') {
        add_default(TokenType::open);
      } else if (code_point_ == U'}') {
        add_default(TokenType::close);
      } else if (code_point_ == U':') {
        if (!read_name())
          return std::nullopt;
      } else if (code_point_ == U'(') {
        if (!read_regexp())
          return std::nullopt;
      } else {
        add_default(TokenType::character);
      }
    }
    // The end token has an empty value and the input's length as its index; the pattern parser
    // fails without it.
    add_with_length(TokenType::end, index_, index_);
    return std::move(tokens_);
  }

 private:
  void seek(std::size_t index) {
    next_index_ = index;
    next();
  }
  // Reads without a bounds check, so callers must first make sure that a character is left.
  void next() { code_point_ = input_[next_index_++]; }

  void add(TokenType type, std::size_t next_position, std::size_t value_position,
           std::size_t value_length) {
    // The token records the old index as its start, so it must be pushed before the index moves
    // on.
    tokens_.push_back(
        Token{type, index_, std::u32string(input_.substr(value_position, value_length))});
    index_ = next_position;
  }
  void add_with_length(TokenType type, std::size_t next_position, std::size_t value_position) {
    add(type, next_position, value_position, next_position - value_position);
  }
  void add_default(TokenType type) { add_with_length(type, next_index_, index_); }

  // False when the policy is strict and the whole tokenization fails.
  bool error(std::size_t next_position, std::size_t value_position) {
    if (policy_ == TokenizePolicy::strict)
      return false;
    add_with_length(TokenType::invalid_character, next_position, value_position);
    return true;
  }

  bool read_name() {
    std::size_t name_position = next_index_;
    const std::size_t name_start = name_position;
    while (name_position < input_.size()) {
      seek(name_position);
      if (!is_valid_name_code_point(code_point_, name_position == name_start))
        break;
      name_position = next_index_;
    }
    // No name follows the colon, as in ":8080". The lenient policy makes the colon alone an
    // invalid token, and the digits are then read as ordinary characters.
    if (name_position <= name_start)
      return error(name_start, index_);
    add_with_length(TokenType::name, name_position, name_start);
    return true;
  }

  // Reads up to the parenthesis that matches the opening one, counting depth. Escaped characters
  // are skipped as pairs, so "\)" does not close the group.
  bool read_regexp() {
    std::size_t depth = 1;
    std::size_t regexp_position = next_index_;
    const std::size_t regexp_start = regexp_position;
    bool failed = false;
    while (regexp_position < input_.size()) {
      seek(regexp_position);
      if (code_point_ > 0x7F || (regexp_position == regexp_start && code_point_ == U'?')) {
        failed = true;
        break;
      }
      if (code_point_ == U'\\') {
        if (regexp_position == input_.size() - 1) {
          failed = true;
          break;
        }
        next();
        if (code_point_ > 0x7F) {
          failed = true;
          break;
        }
        regexp_position = next_index_;
        continue;
      }
      if (code_point_ == U')') {
        if (--depth == 0) {
          regexp_position = next_index_;
          break;
        }
      } else if (code_point_ == U'(') {
        ++depth;
        // A parenthesis at the very end has no next character to look at.
        if (regexp_position == input_.size() - 1) {
          failed = true;
          break;
        }
        const std::size_t temporary_position = next_index_;
        next();
        // Only non-capturing groups may nest: their numbering would clash with the names.
        if (code_point_ != U'?') {
          failed = true;
          break;
        }
        // The look at the next character was only a peek; stepping back lets the following round
        // read the "?" normally.
        next_index_ = temporary_position;
      }
      regexp_position = next_index_;
    }
    // The position is now past the closing parenthesis, so the length is one less: "(a)" has start
    // 1 and position 3, which gives 1, while "()" gives 0 and is refused. Depth is tested before
    // the subtraction, which would wrap for a lone "(".
    if (failed || depth != 0 || regexp_position - regexp_start - 1 == 0) {
      return error(regexp_start, index_);
    }
    add(TokenType::regexp, regexp_position, regexp_start, regexp_position - regexp_start - 1);
    return true;
  }

  std::u32string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
  char32_t code_point_ = 0;
};

}  // namespace

// Digits are valid only after the first character. The pattern writer relies on this to tell
// counted names from written ones.
bool is_valid_name_code_point(char32_t c, bool first) {
  const bool ascii_letter = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  if (ascii_letter || c == U'$' || c == U'_')
    return true;
  if (!first && ((c >= U'0' && c <= U'9') || c == 0x200C || c == 0x200D))
    return true;
  // Identifier characters beyond ASCII: taken as letters, without the Unicode tables.
  return c > 0x7F && c != 0xFFFD;
}

std::optional<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace platform::detail
