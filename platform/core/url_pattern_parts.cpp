/*
 * Reads the pattern string of one URL component into a list of parts, and writes such a list back
 * as a regexp or as a pattern string. The parser walks strictly tokenized input once, from left to
 * right. Fixed text gathers in a pending buffer and is encoded as one part when a group or the end
 * is reached. Both writers need the options that the parts were parsed with, because a segment
 * wildcard is stored without its regexp and rebuilt from the delimiter.
 */
#include "url_pattern_parts.h"

#include <algorithm>

#include "url_pattern_tokenizer.h"

namespace platform::detail {

namespace {

constexpr std::u32string_view full_wildcard_regexp = U".*";

std::u32string escape_regexp_string(std::u32string_view input) {
  std::u32string out;
  for (char32_t c : input) {
    if (std::u32string_view(U".+*?^${}()[]|/\\").find(c) != std::u32string_view::npos) {
      out.push_back(U'\\');
    }
    out.push_back(c);
  }
  return out;
}

// The standard's segment wildcard, in JavaScript's grammar: compared with regexp groups
// that a pattern spells out, and written back into pattern strings.
std::u32string segment_wildcard_regexp(const PatternOptions& options) {
  // A delimiter of "/" gives "[^\/]+?". The match is lazy, so it takes no more than the rest of
  // the pattern leaves to it.
  return U"[^" + escape_regexp_string(options.delimiter) + U"]+?";
}

// The same for std::regex, which has no "[^]" (any character at all).
std::u32string segment_wildcard_for_matching(const PatternOptions& options) {
  if (options.delimiter.empty())
    return U"[\\s\\S]+?";
  return segment_wildcard_regexp(options);
}

std::u32string_view modifier_text(Modifier modifier) {
  switch (modifier) {
    case Modifier::optional:
      return U"?";
    case Modifier::zero_or_more:
      return U"*";
    case Modifier::one_or_more:
      return U"+";
    case Modifier::none:
      break;
  }
  return U"";
}

// Keeps references to the options and the callback, so both must outlive the parser. It serves for
// one run, which moves the parts out at the end.
class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const PatternOptions& options,
                const EncodingCallback& encode)
      : tokens_(std::move(tokens)),
        options_(options),
        encode_(encode),
        segment_wildcard_(segment_wildcard_regexp(options)) {}

  // Each round tries the shapes in a fixed order: a group with an optional leading character,
  // plain text, braces, then the end. With "/" as the prefix option, "/:id?" becomes one optional
  // part with prefix "/" and name "id".
  std::optional<std::vector<Part>> run() {
    while (index_ < tokens_.size()) {
      const Token* char_token = take(TokenType::character);
      const Token* name_token = take(TokenType::name);
      const Token* regexp_or_wildcard = take_regexp_or_wildcard(name_token);
      if (name_token || regexp_or_wildcard) {
        std::u32string prefix = char_token ? char_token->value : U"";
        // Only the configured prefix character belongs to the group. With "/" as the option,
        // "a:id" yields the fixed text "a" and then a group without a prefix.
        if (!prefix.empty() && prefix != options_.prefix) {
          pending_fixed_ += prefix;
          prefix.clear();
        }
        if (!flush_pending())
          return std::nullopt;
        const Token* modifier = take_modifier();
        if (!add_part(prefix, name_token, regexp_or_wildcard, U"", modifier))
          return std::nullopt;
        continue;
      }
      // The character taken at the top of the round was not followed by a group, so it must be
      // used here or it would be lost.
      const Token* fixed = char_token ? char_token : take(TokenType::escaped_character);
      if (fixed) {
        pending_fixed_ += fixed->value;
        continue;
      }
      // Inside braces any text may be prefix or suffix. Braces do not nest: a second "{" is no
      // text, so the close token is not found and parsing fails.
      if (take(TokenType::open)) {
        const std::u32string prefix = take_text();
        const Token* inner_name = take(TokenType::name);
        const Token* inner_regexp = take_regexp_or_wildcard(inner_name);
        const std::u32string suffix = take_text();
        if (!take(TokenType::close))
          return std::nullopt;
        const Token* modifier = take_modifier();
        if (!add_part(prefix, inner_name, inner_regexp, suffix, modifier))
          return std::nullopt;
        continue;
      }
      if (!flush_pending())
        return std::nullopt;
      // A token that fits no shape ends up here and fails the pattern, such as a stray "}" or the
      // "+" in "a+", which follows plain text and not a group.
      if (!take(TokenType::end))
        return std::nullopt;
    }
    return std::move(parts_);
  }

 private:
  // Moves on only when the type matches, so callers can probe one type after another. The pointers
  // stay valid because the token list does not change during the run.
  const Token* take(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type)
      return nullptr;
    return &tokens_[index_++];
  }
  const Token* take_modifier() {
    const Token* token = take(TokenType::other_modifier);
    return token ? token : take(TokenType::asterisk);
  }
  // After a name, an asterisk is left for take_modifier: ":id*" is a repeated named group, not a
  // name followed by a wildcard.
  const Token* take_regexp_or_wildcard(const Token* name_token) {
    const Token* token = take(TokenType::regexp);
    if (!name_token && !token)
      token = take(TokenType::asterisk);
    return token;
  }
  std::u32string take_text() {
    std::u32string result;
    while (true) {
      const Token* token = take(TokenType::character);
      if (!token)
        token = take(TokenType::escaped_character);
      if (!token)
        return result;
      result += token->value;
    }
  }

  // Must run before a group is added, or the text would land behind it. The callback gets the
  // whole run of text in one call.
  bool flush_pending() {
    if (pending_fixed_.empty())
      return true;
    auto encoded = encode_(pending_fixed_);
    if (!encoded)
      return false;
    pending_fixed_.clear();
    parts_.push_back(Part{PartType::fixed_text, std::move(*encoded), Modifier::none, {}, {}, {}});
    return true;
  }

  bool add_part(const std::u32string& prefix, const Token* name_token,
                const Token* regexp_or_wildcard, const std::u32string& suffix,
                const Token* modifier_token) {
    Modifier modifier = Modifier::none;
    if (modifier_token) {
      modifier = modifier_token->value == U"?"   ? Modifier::optional
                 : modifier_token->value == U"*" ? Modifier::zero_or_more
                                                 : Modifier::one_or_more;
    }
    // Braces without a group or modifier only hold text, so it joins the pending run: "a{b}c"
    // becomes the single part "abc".
    if (!name_token && !regexp_or_wildcard && modifier == Modifier::none) {
      pending_fixed_ += prefix;
      return true;
    }
    if (!flush_pending())
      return false;
    if (!name_token && !regexp_or_wildcard) {
      if (prefix.empty())
        return true;
      auto encoded = encode_(prefix);
      if (!encoded)
        return false;
      parts_.push_back(Part{PartType::fixed_text, std::move(*encoded), modifier, {}, {}, {}});
      return true;
    }
    std::u32string regexp_value;
    if (!regexp_or_wildcard) {
      regexp_value = segment_wildcard_;
    } else if (regexp_or_wildcard->type == TokenType::asterisk) {
      regexp_value = full_wildcard_regexp;
    } else {
      regexp_value = regexp_or_wildcard->value;
    }
    PartType type = PartType::regexp;
    // A regexp spelled out in the pattern that equals a wildcard is stored as that wildcard, so
    // "(.*)" and "*" give the same part type. The value is cleared because the type alone now
    // describes it.
    if (regexp_value == segment_wildcard_) {
      type = PartType::segment_wildcard;
      regexp_value.clear();
    } else if (regexp_value == full_wildcard_regexp) {
      type = PartType::full_wildcard;
      regexp_value.clear();
    }
    std::u32string name;
    if (name_token) {
      name = name_token->value;
    } else {
      for (char c : std::to_string(next_numeric_name_++))
        name.push_back(static_cast<char32_t>(c));
    }
    // A repeated name fails the pattern. Fixed parts have empty names and cannot clash, as a name
    // token holds at least one character.
    if (std::any_of(parts_.begin(), parts_.end(), [&](const Part& p) { return p.name == name; })) {
      return false;
    }
    auto encoded_prefix = encode_(prefix);
    auto encoded_suffix = encode_(suffix);
    if (!encoded_prefix || !encoded_suffix)
      return false;
    parts_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                          std::move(*encoded_prefix), std::move(*encoded_suffix)});
    return true;
  }

  std::vector<Token> tokens_;
  const PatternOptions& options_;
  const EncodingCallback& encode_;
  std::u32string segment_wildcard_;
  std::vector<Part> parts_;
  std::u32string pending_fixed_;
  std::size_t index_ = 0;
  std::size_t next_numeric_name_ = 0;
};

bool is_ascii_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

}  // namespace

std::optional<std::vector<Part>> parse_pattern_string(std::u32string_view input,
                                                      const PatternOptions& options,
                                                      const EncodingCallback& encode) {
  auto tokens = tokenize(input, TokenizePolicy::strict);
  if (!tokens)
    return std::nullopt;
  return PatternParser(std::move(*tokens), options, encode).run();
}

// Writes one capturing group for each part that is not fixed text, in the order of the parts. The
// anchors make the expression cover the whole input.
std::u32string generate_regexp(const std::vector<Part>& parts, const PatternOptions& options) {
  std::u32string out = U"^";
  for (const Part& part : parts) {
    const std::u32string_view modifier = modifier_text(part.modifier);
    if (part.type == PartType::fixed_text) {
      if (part.modifier == Modifier::none) {
        out += escape_regexp_string(part.value);
      } else {
        out += U"(?:" + escape_regexp_string(part.value) + U")";
        out += modifier;
      }
      continue;
    }
    std::u32string regexp_value = part.value;
    if (part.type == PartType::segment_wildcard) {
      regexp_value = segment_wildcard_for_matching(options);
    } else if (part.type == PartType::full_wildcard) {
      regexp_value = full_wildcard_regexp;
    }
    const bool single = part.modifier == Modifier::none || part.modifier == Modifier::optional;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) {
        out += U"(" + regexp_value + U")";
        out += modifier;
      } else {
        // The repetition sits inside the capturing group, so the capture holds the whole run and
        // not just its last round.
        out += U"((?:" + regexp_value + U")";
        out += modifier;
        out += U")";
      }
      continue;
    }
    const std::u32string prefix = escape_regexp_string(part.prefix);
    const std::u32string suffix = escape_regexp_string(part.suffix);
    if (single) {
      // Prefix and suffix stay outside the capture but under the modifier. "/:id?" gives
      // "(?:\/([^\/]+?))?", so the slash is optional together with the value.
      out += U"(?:" + prefix + U"(" + regexp_value + U")" + suffix + U")";
      out += modifier;
      continue;
    }
    // Between two rounds the suffix of one meets the prefix of the next, hence suffix before
    // prefix in the inner group. "/:p+" matches "/a/b" and captures "a/b", without the first
    // slash.
    out += U"(?:" + prefix + U"((?:" + regexp_value + U")(?:" + suffix + prefix + U"(?:" +
           regexp_value + U"))*)" + suffix + U")";
    // The first round is mandatory above, which already fits one or more; zero or more makes the
    // whole group optional.
    if (part.modifier == Modifier::zero_or_more)
      out += U"?";
  }
  out += U"$";
  return out;
}

std::u32string escape_pattern_string(std::u32string_view input) {
  std::u32string out;
  for (char32_t c : input) {
    if (std::u32string_view(U"+*?:{}()\\").find(c) != std::u32string_view::npos) {
      out.push_back(U'\\');
    }
    out.push_back(c);
  }
  return out;
}

// Adds braces and escapes where the plain text would be parsed into different parts.
std::u32string generate_pattern_string(const std::vector<Part>& parts,
                                       const PatternOptions& options) {
  std::u32string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
    const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
    const std::u32string_view modifier = modifier_text(part.modifier);
    if (part.type == PartType::fixed_text) {
      if (part.modifier == Modifier::none) {
        out += escape_pattern_string(part.value);
      } else {
        out += U"{" + escape_pattern_string(part.value) + U"}";
        out += modifier;
      }
      continue;
    }
    // The tokenizer accepts no digit at the start of a name, so a leading digit marks a counted
    // name, which is not written out.
    const bool custom_name = !part.name.empty() && !is_ascii_digit(part.name[0]);
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
        part.modifier == Modifier::none && next && next->prefix.empty() && next->suffix.empty()) {
      // A following "x" would turn ":id" into ":idx", so it is written as "{:id}x". An unnamed
      // group next would likewise be read as the regexp or modifier of this name.
      if (next->type == PartType::fixed_text) {
        needs_grouping = !next->value.empty() && is_valid_name_code_point(next->value[0], false);
      } else {
        needs_grouping = !next->name.empty() && is_ascii_digit(next->name[0]);
      }
    }
    // Without braces, a "/" at the end of the text before would be read back as this group's
    // prefix. "/{:id}" keeps the two apart.
    if (!needs_grouping && part.prefix.empty() && previous &&
        previous->type == PartType::fixed_text && !previous->value.empty() &&
        !options.prefix.empty() && previous->value.back() == options.prefix[0]) {
      needs_grouping = true;
    }
    if (needs_grouping)
      out += U"{";
    out += escape_pattern_string(part.prefix);
    if (custom_name)
      out += U":" + part.name;
    if (part.type == PartType::regexp) {
      out += U"(" + part.value + U")";
    } else if (part.type == PartType::segment_wildcard && !custom_name) {
      out += U"(" + segment_wildcard_regexp(options) + U")";
    } else if (part.type == PartType::full_wildcard) {
      // Directly after a group without a modifier, "*" would be read as that group's modifier, so
      // "(.*)" is written instead.
      if (!custom_name &&
          (!previous || previous->type == PartType::fixed_text ||
           previous->modifier != Modifier::none || needs_grouping || !part.prefix.empty())) {
        out += U"*";
      } else {
        out += U"(" + std::u32string(full_wildcard_regexp) + U")";
      }
    }
    // The backslash ends the name: name "id" with suffix "x" is written "{:id\x}", as ":idx" would
    // be one longer name. A name character is not escaped again by the call below.
    if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(part.suffix[0], false)) {
      out += U"\\";
    }
    out += escape_pattern_string(part.suffix);
    if (needs_grouping)
      out += U"}";
    out += modifier;
  }
  return out;
}

}  // namespace platform::detail
