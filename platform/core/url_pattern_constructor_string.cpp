#include "url_pattern_constructor_string.h"

#include <initializer_list>
#include <vector>

#include "url_pattern_canonicalize.h"
#include "url_pattern_component.h"
#include "url_pattern_tokenizer.h"
#include "utf8.h"

namespace platform::detail {

namespace {

// init and authority are look-ahead states: they store nothing, and their tokens are read again
// once it is clear which component they belong to.
enum class ParseState {
  init,
  protocol,
  authority,
  username,
  password,
  hostname,
  port,
  pathname,
  search,
  hash,
  done,
};

bool one_of(ParseState state, std::initializer_list<ParseState> states) {
  for (ParseState s : states) {
    if (s == state)
      return true;
  }
  return false;
}

// Good for one run, which moves the result out.
class ConstructorStringParser {
 public:
  ConstructorStringParser(std::u32string_view input, std::vector<Token> tokens)
      : input_(input), tokens_(std::move(tokens)) {}

  std::optional<UrlPatternInit> run() {
    while (token_index_ < tokens_.size()) {
      // Changing state or rewinding sets this to 0, so that the token at the new position is
      // itself examined instead of being stepped over.
      token_increment_ = 1;
      if (tokens_[token_index_].type == TokenType::end) {
        // No ':' ended a protocol, so the pattern is relative and its first token decides the
        // component: "?q=1" starts in search, "foo" in pathname.
        if (state_ == ParseState::init) {
          rewind();
          if (is_hash_prefix()) {
            change_state(ParseState::hash, 1);
          } else if (is_search_prefix()) {
            change_state(ParseState::search, 1);
          } else {
            change_state(ParseState::pathname, 0);
          }
          token_index_ += token_increment_;
          continue;
        }
        if (state_ == ParseState::authority) {
          rewind_and_set(ParseState::hostname);
          token_index_ += token_increment_;
          continue;
        }
        change_state(ParseState::done, 0);
        break;
      }
      // Delimiters inside braces belong to the group and must not end a component, so step is not
      // called until the outermost group closes.
      if (tokens_[token_index_].type == TokenType::open) {
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (tokens_[token_index_].type == TokenType::close) {
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      if (!step())
        return std::nullopt;
      token_index_ += token_increment_;
    }
    if (result_.hostname && !result_.port)
      result_.port = "";
    return std::move(result_);
  }

 private:
  // Handles one token outside groups. It fails only when the protocol's text does not compile.
  bool step() {
    switch (state_) {
      case ParseState::init:
        if (is_pattern_char(token_index_, U":"))
          rewind_and_set(ParseState::protocol);
        break;
      case ParseState::protocol:
        if (is_pattern_char(token_index_, U":")) {
          if (!compute_protocol_matches_special_scheme())
            return false;
          ParseState next = ParseState::pathname;
          std::size_t skip = 1;
          // With "://" all three characters are skipped. A special scheme has an authority even
          // without the slashes, while any other scheme goes straight to its path.
          if (next_is_authority_slashes()) {
            next = ParseState::authority;
            skip = 3;
          } else if (protocol_matches_special_scheme_) {
            next = ParseState::authority;
          }
          change_state(next, skip);
        }
        break;
      case ParseState::authority:
        if (is_pattern_char(token_index_, U"@")) {
          rewind_and_set(ParseState::username);
        } else if (is_pattern_char(token_index_, U"/") || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set(ParseState::hostname);
        }
        break;
      case ParseState::username:
        if (is_pattern_char(token_index_, U":")) {
          change_state(ParseState::password, 1);
        } else if (is_pattern_char(token_index_, U"@")) {
          change_state(ParseState::hostname, 1);
        }
        break;
      case ParseState::password:
        if (is_pattern_char(token_index_, U"@"))
          change_state(ParseState::hostname, 1);
        break;
      case ParseState::hostname:
        // Colons within brackets are part of an IPv6 address: in "[::1]:80" only the last one
        // starts the port.
        if (is_pattern_char(token_index_, U"[")) {
          ++ipv6_bracket_depth_;
        } else if (is_pattern_char(token_index_, U"]")) {
          --ipv6_bracket_depth_;
        } else if (is_pattern_char(token_index_, U":") && ipv6_bracket_depth_ == 0) {
          change_state(ParseState::port, 1);
        } else if (is_pattern_char(token_index_, U"/")) {
          // Skips nothing, because the slash is part of the pathname; '?' and '#' are not part of
          // what they introduce and are skipped.
          change_state(ParseState::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(ParseState::search, 1);
        } else if (is_hash_prefix()) {
          change_state(ParseState::hash, 1);
        }
        break;
      case ParseState::port:
        if (is_pattern_char(token_index_, U"/")) {
          change_state(ParseState::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(ParseState::search, 1);
        } else if (is_hash_prefix()) {
          change_state(ParseState::hash, 1);
        }
        break;
      case ParseState::pathname:
        if (is_search_prefix()) {
          change_state(ParseState::search, 1);
        } else if (is_hash_prefix()) {
          change_state(ParseState::hash, 1);
        }
        break;
      case ParseState::search:
        // A further '?' is ordinary text here, and after '#' nothing ends the component but the
        // end of the input.
        if (is_hash_prefix())
          change_state(ParseState::hash, 1);
        break;
      case ParseState::hash:
      case ParseState::done:
        break;
    }
    return true;
  }

  std::optional<std::string>* field(ParseState state) {
    switch (state) {
      case ParseState::protocol:
        return &result_.protocol;
      case ParseState::username:
        return &result_.username;
      case ParseState::password:
        return &result_.password;
      case ParseState::hostname:
        return &result_.hostname;
      case ParseState::port:
        return &result_.port;
      case ParseState::pathname:
        return &result_.pathname;
      case ParseState::search:
        return &result_.search;
      case ParseState::hash:
        return &result_.hash;
      default:
        return nullptr;
    }
  }

  // Stores the component being left and starts the next one, skip tokens further on. Storing must
  // come first, since the text is bounded by the old start and the current token.
  void change_state(ParseState next, std::size_t skip) {
    using S = ParseState;
    if (auto* target = field(state_))
      *target = component_string();
    if (state_ != S::init && next != S::done) {
      if (one_of(state_, {S::protocol, S::authority, S::username, S::password}) &&
          one_of(next, {S::port, S::pathname, S::search, S::hash}) && !result_.hostname) {
        result_.hostname = "";
      }
      if (one_of(state_,
                 {S::protocol, S::authority, S::username, S::password, S::hostname, S::port}) &&
          one_of(next, {S::search, S::hash}) && !result_.pathname) {
        // The path of a special URL has at least its slash, so an empty pattern would match none
        // of them.
        result_.pathname = protocol_matches_special_scheme_ ? "/" : "";
      }
      if (one_of(state_, {S::protocol, S::authority, S::username, S::password, S::hostname, S::port,
                          S::pathname}) &&
          next == S::hash && !result_.search) {
        result_.search = "";
      }
    }
    state_ = next;
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  // Returns to the start of the current component and leaves the results stored so far alone.
  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }
  void rewind_and_set(ParseState state) {
    rewind();
    state_ = state;
  }

  // Looking past the end gives the last token, so callers may peek ahead without checking bounds.
  const Token& safe_token(std::size_t index) const {
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }

  bool is_pattern_char(std::size_t index, std::u32string_view value) const {
    const Token& token = safe_token(index);
    if (token.value != value)
      return false;
    return token.type == TokenType::character || token.type == TokenType::escaped_character ||
           token.type == TokenType::invalid_character;
  }

  bool next_is_authority_slashes() const {
    return is_pattern_char(token_index_ + 1, U"/") && is_pattern_char(token_index_ + 2, U"/");
  }

  bool is_search_prefix() const {
    if (is_pattern_char(token_index_, U"?"))
      return true;
    // A bare '?' is tokenized as a modifier, so its neighbour decides: in "/a?b" it follows a
    // plain character and starts the search, in "/:id?" it follows a name and makes that optional.
    if (tokens_[token_index_].value != U"?")
      return false;
    if (token_index_ == 0)
      return true;
    // A '?' right after a group is that group's modifier, not the start of the query.
    const TokenType previous = safe_token(token_index_ - 1).type;
    return !(previous == TokenType::name || previous == TokenType::regexp ||
             previous == TokenType::close || previous == TokenType::asterisk);
  }

  bool is_hash_prefix() const { return is_pattern_char(token_index_, U"#"); }

  // Token indexes are offsets into the input, so the cut keeps escapes and groups exactly as
  // written. The current token is not included.
  std::string component_string() const {
    const std::size_t start = safe_token(component_start_).index;
    const std::size_t end = tokens_[token_index_].index;
    return utf8_encode(input_.substr(start, end - start));
  }

  // Must run while the current token is the ':' after the protocol, before change_state moves the
  // start. The text is compiled because it may be a pattern: "http{s}?" counts as special since it
  // matches "http".
  bool compute_protocol_matches_special_scheme() {
    const std::u32string protocol = utf8_decode(component_string());
    const auto component = compile_component(protocol, canonicalize_protocol, PatternOptions{});
    if (!component)
      return false;
    protocol_matches_special_scheme_ = matches_special_scheme(*component);
    return true;
  }

  // A view only: the text has to outlive the parser.
  std::u32string_view input_;
  std::vector<Token> tokens_;
  UrlPatternInit result_;
  // Both positions count tokens, not characters.
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  std::size_t token_increment_ = 1;
  std::size_t group_depth_ = 0;
  int ipv6_bracket_depth_ = 0;
  bool protocol_matches_special_scheme_ = false;
  ParseState state_ = ParseState::init;
};

}  // namespace

std::optional<UrlPatternInit> parse_constructor_string(std::u32string_view input) {
  // Under the lenient policy bad syntax becomes invalid-character tokens instead of an error, and
  // is left to the compilation of the component that contains it.
  auto tokens = tokenize(input, TokenizePolicy::lenient);
  return ConstructorStringParser(input, std::move(*tokens)).run();
}

}  // namespace platform::detail
