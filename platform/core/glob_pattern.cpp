/*
 * Compiles glob text into tokens and matches whole texts against them. Both sides are decoded from
 * UTF-8 first, so '?' and sets stand for one code point, not one byte. compile turns a malformed
 * set into an error, while matches has no failure of its own and only answers yes or no. '*'
 * crosses every character, with no exception for separators such as '/'.
 */
#include "platform/glob_pattern.h"

#include "utf8.h"

namespace platform {

namespace {

// Reads a set starting just after its '['. Returns the index just past its ']' or npos.
std::size_t read_set(std::u32string_view pattern, std::size_t i, GlobPattern::Token& token) {
  token.kind = GlobPattern::TokenKind::set;
  if (i < pattern.size() && pattern[i] == U'!') {
    token.negated = true;
    ++i;
  }
  // A ']' right after the opening (or after '!') is a member, not the end.
  bool first = true;
  while (i < pattern.size()) {
    const char32_t c = pattern[i];
    if (c == U']' && !first) {
      return i + 1;
    }
    first = false;
    // A '-' makes a range only with a character other than ']' after it: "[a-z]" is one range,
    // while "[a-]" holds the two members 'a' and '-'.
    if (i + 2 < pattern.size() && pattern[i + 1] == U'-' && pattern[i + 2] != U']') {
      // A reversed range such as "z-a" fails the whole pattern, just as a missing ']' does.
      if (pattern[i + 2] < c) {
        return std::u32string_view::npos;
      }
      token.ranges.push_back({c, pattern[i + 2]});
      i += 3;
    } else {
      token.ranges.push_back({c, c});
      ++i;
    }
  }
  return std::u32string_view::npos;
}

bool token_matches_one(const GlobPattern::Token& token, char32_t c) {
  switch (token.kind) {
    case GlobPattern::TokenKind::literal:
      return token.literal == c;
    case GlobPattern::TokenKind::any_one:
      return true;
    case GlobPattern::TokenKind::set: {
      bool inside = false;
      for (const auto& range : token.ranges) {
        inside = inside || (c >= range.first && c <= range.last);
      }
      // For "[!a-c]" and 'd', inside is false and negated true, so the token matches; for 'b' both
      // are true and it does not.
      return inside != token.negated;
    }
    case GlobPattern::TokenKind::any_run:
      break;
  }
  return false;
}

}  // namespace

Result<GlobPattern> GlobPattern::compile(std::string_view pattern) {
  const std::u32string code_points = detail::utf8_decode(pattern);
  GlobPattern glob;
  glob.source_ = std::string(pattern);
  std::size_t i = 0;
  while (i < code_points.size()) {
    Token token;
    const char32_t c = code_points[i];
    if (c == U'*') {
      token.kind = TokenKind::any_run;
      // Neighbouring stars become one token, as "**" matches just what "*" does.
      while (i < code_points.size() && code_points[i] == U'*') {
        ++i;
      }
    } else if (c == U'?') {
      token.kind = TokenKind::any_one;
      ++i;
    } else if (c == U'[') {
      i = read_set(code_points, i + 1, token);
      if (i == std::u32string_view::npos) {
        return fail("invalid glob pattern `" + std::string(pattern) +
                    "`: unterminated or empty set");
      }
    } else {
      token.literal = c;
      ++i;
    }
    glob.tokens_.push_back(std::move(token));
  }
  return glob;
}

bool GlobPattern::matches(std::string_view text) const {
  const std::u32string input = detail::utf8_decode(text);
  // Iterative matching with one backtrack point for the latest run: linear in practice and
  // never recursive, whatever a page puts into the text.
  std::size_t t = 0;
  std::size_t i = 0;
  std::size_t run_token = std::string::npos;
  std::size_t run_input = 0;
  while (i < input.size()) {
    if (t < tokens_.size() && tokens_[t].kind == TokenKind::any_run) {
      // The run first tries to match nothing; its place is remembered so that it can grow later.
      run_token = t++;
      run_input = i;
    } else if (t < tokens_.size() && token_matches_one(tokens_[t], input[i])) {
      ++t;
      ++i;
    } else if (run_token != std::string::npos) {
      // On a mismatch the latest run takes one more character and the tokens after it start over.
      // With "a*c" on "abcc" the run first takes "b", then "bc", so that the last 'c' ends the
      // match. Earlier runs need no retry, since the latest one can absorb whatever they would
      // have.
      t = run_token + 1;
      i = ++run_input;
    } else {
      return false;
    }
  }
  // Runs left over at the end of the text match nothing, so "a*" accepts "a"; any other leftover
  // token fails the match.
  while (t < tokens_.size() && tokens_[t].kind == TokenKind::any_run) {
    ++t;
  }
  return t == tokens_.size();
}

Result<GlobPattern> glob_compile(std::string_view text) {
  return GlobPattern::compile(text);
}

}  // namespace platform
