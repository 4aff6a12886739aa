/*
 * Turns address text into a component record and back, following the WHATWG URL algorithm. The
 * text is decoded to code points and fed to one state machine, which fills the record as it goes
 * and hands host text to a separate host parser; that one chooses between IPv6, opaque, IPv4 and
 * domain forms and gives back serialised text. Percent-encoding happens while components are
 * stored, so the serialisers only join strings and add delimiters. The public functions at the end
 * are thin entries into this machinery, one of them starting the machine partway through to treat
 * text as a path alone.
 */
#include "url_parser.h"

#include <algorithm>
#include <array>

#include "domain_to_ascii.h"
#include "utf8.h"

namespace platform::detail {

namespace {

// Lies above the last Unicode code point, 0x10FFFF, so it fails every ASCII test below and needs
// no separate bounds check. It does count as a character to encode in in_set, so states that
// append characters test for it first.
constexpr char32_t end_of_input = 0xFFFFFFFF;

bool is_ascii_alpha(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
bool is_ascii_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}
bool is_ascii_hex(char32_t c) {
  return is_ascii_digit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}
bool is_ascii_alphanumeric(char32_t c) {
  return is_ascii_alpha(c) || is_ascii_digit(c);
}
char32_t ascii_lower(char32_t c) {
  return (c >= U'A' && c <= U'Z') ? c + 32 : c;
}
// Expects a character that is_ascii_hex has already accepted; the letter branch does no check of
// its own.
int hex_value(char32_t c) {
  if (is_ascii_digit(c))
    return static_cast<int>(c - U'0');
  return static_cast<int>(ascii_lower(c) - U'a') + 10;
}

// Tells whether a character must be escaped under the given set. Controls, DEL and everything
// beyond ASCII are escaped in every set, and larger sets build on smaller ones by recursion. '%'
// is in none of them, so an existing "%20" passes through unchanged instead of becoming "%2520".
bool in_set(char32_t c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E)
    return true;
  switch (set) {
    case EncodeSet::c0_control:
      return false;
    case EncodeSet::fragment:
      return c == U' ' || c == U'"' || c == U'<' || c == U'>' || c == U'`';
    case EncodeSet::query:
      return c == U' ' || c == U'"' || c == U'#' || c == U'<' || c == U'>';
    case EncodeSet::special_query:
      return in_set(c, EncodeSet::query) || c == U'\'';
    case EncodeSet::path:
      return in_set(c, EncodeSet::query) || c == U'?' || c == U'`' || c == U'{' || c == U'}';
    case EncodeSet::userinfo:
      return in_set(c, EncodeSet::path) || c == U'/' || c == U':' || c == U';' || c == U'=' ||
             c == U'@' || (c >= U'[' && c <= U'^') || c == U'|';
  }
  return true;
}

void percent_encode_append(std::string& out, char32_t c, EncodeSet set) {
  if (!in_set(c, set)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  static constexpr char digits[] = "0123456789ABCDEF";
  // Escapes go by UTF-8 byte, not by code point: U+00E9 becomes the bytes C3 A9 and is written
  // "%C3%A9".
  std::string bytes;
  utf8_append(bytes, c);
  for (unsigned char byte : bytes) {
    out.push_back('%');
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0xF]);
  }
}

std::string percent_decode(std::string_view input) {
  std::string out;
  for (std::size_t i = 0; i < input.size(); ++i) {
    // A '%' without two hex digits after it is kept literally, so "%4" and "%zz" come out as they
    // went in. The result is raw bytes and need not be valid UTF-8.
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex(input[i + 1]) &&
        is_ascii_hex(input[i + 2])) {
      out.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

bool is_forbidden_host(char32_t c) {
  switch (c) {
    case 0x00:
    case U'\t':
    case U'\n':
    case U'\r':
    case U' ':
    case U'#':
    case U'/':
    case U':':
    case U'<':
    case U'>':
    case U'?':
    case U'@':
    case U'[':
    case U'\\':
    case U']':
    case U'^':
    case U'|':
      return true;
    default:
      return false;
  }
}

// Applied after percent-decoding, so a '%' still present here was either not part of a valid
// escape or was itself escaped.
bool is_forbidden_domain(char32_t c) {
  return is_forbidden_host(c) || c <= 0x1F || c == U'%' || c == 0x7F;
}

// --- IPv4 ---------------------------------------------------------------------------------

std::optional<std::uint64_t> parse_ipv4_number(std::u32string_view input) {
  if (input.empty())
    return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == U'0' && (input[1] == U'x' || input[1] == U'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == U'0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // Reached when the text was just "0x", which counts as zero; a lone "0" keeps radix 10 and goes
  // through the loop.
  if (input.empty())
    return 0;
  std::uint64_t value = 0;
  for (char32_t c : input) {
    int digit = -1;
    if (radix == 16 && is_ascii_hex(c))
      digit = hex_value(c);
    if (radix == 10 && is_ascii_digit(c))
      digit = static_cast<int>(c - U'0');
    if (radix == 8 && c >= U'0' && c <= U'7')
      digit = static_cast<int>(c - U'0');
    if (digit < 0)
      return std::nullopt;
    // Saturate: anything this large is out of range for every part anyway.
    value = std::min<std::uint64_t>(value * radix + digit, std::uint64_t{1} << 40);
  }
  return value;
}

// Returns at least one part, even for empty input, so callers may use back() without a check.
// "1.2." gives "1", "2" and "". The parts are views into the input and must not outlive it.
std::vector<std::u32string_view> split_dots(std::u32string_view input) {
  std::vector<std::u32string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = input.find(U'.', start);
    if (dot == std::u32string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

// Decides whether a host has to be an IPv4 address. One trailing dot is ignored, so "1.2.3.4."
// still counts.
bool ends_in_a_number(std::u32string_view input) {
  auto parts = split_dots(input);
  if (parts.back().empty()) {
    if (parts.size() == 1)
      return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  // Digits alone are enough, even when they are no valid number: "09" fails as octal, yet must
  // send the host to parse_ipv4 to be rejected rather than pass as a domain.
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit))
    return true;
  return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::u32string_view input) {
  auto parts = split_dots(input);
  if (parts.back().empty() && parts.size() > 1)
    parts.pop_back();
  if (parts.size() > 4)
    return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number)
      return std::nullopt;
    numbers.push_back(*number);
  }
  // Every part but the last stands for a single byte; only the last may cover more.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255)
      return std::nullopt;
  }
  std::uint64_t limit = 1;
  for (std::size_t i = 0; i < 5 - numbers.size(); ++i)
    limit *= 256;
  if (numbers.back() >= limit)
    return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    std::uint64_t factor = 1;
    for (std::size_t k = 0; k < 3 - i; ++k)
      factor *= 256;
    address += numbers[i] * factor;
  }
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift)
      out.push_back('.');
  }
  return out;
}

// --- IPv6 ---------------------------------------------------------------------------------

std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::u32string_view input) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : end_of_input; };
  if (at(p) == U':') {
    if (at(p + 1) != U':')
      return std::nullopt;
    p += 2;
    // The "::" takes up one piece itself, so compress is the index of the first piece after it.
    compress = ++piece;
  }
  while (at(p) != end_of_input) {
    if (piece == 8)
      return std::nullopt;
    if (at(p) == U':') {
      // A second "::" would make the length of both gaps ambiguous.
      if (compress)
        return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && is_ascii_hex(at(p))) {
      value = value * 16 + hex_value(at(p));
      ++p;
      ++length;
    }
    // The digits just read as hex are really the first decimal number of an embedded IPv4 address,
    // so the position goes back over them to read them again in base 10.
    if (at(p) == U'.') {
      if (length == 0)
        return std::nullopt;
      p -= length;
      // The IPv4 tail fills two pieces, so at least two must be free.
      if (piece > 6)
        return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != end_of_input) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(p) == U'.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (!is_ascii_digit(at(p)))
          return std::nullopt;
        while (is_ascii_digit(at(p))) {
          const unsigned number = at(p) - U'0';
          if (!ipv4_piece) {
            // A further digit after a zero means a leading zero, which is refused here: "0" is
            // valid and "01" is not.
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255)
            return std::nullopt;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4)
          ++piece;
      }
      if (numbers_seen != 4)
        return std::nullopt;
      break;
    }
    if (at(p) == U':') {
      ++p;
      // A single trailing colon is an error. "1::" passes, because there the character after the
      // first colon is another colon.
      if (at(p) == end_of_input)
        return std::nullopt;
    } else if (at(p) != end_of_input) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  // Moves the pieces read after "::" to the right end, leaving zeros in between. For "1::2:3",
  // compress is 2 and piece is 4, so two swaps move indexes 3 and 2 to 7 and 6, giving
  // 1,0,0,0,0,0,2,3.
  if (compress) {
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // Compress the first longest run of two or more zero pieces.
  std::optional<std::size_t> compress;
  // Starting at 1 keeps a lone zero piece from being compressed, and the strict comparison below
  // lets the first of equally long runs win.
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && address[j] == 0)
      ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = (j == i) ? i + 1 : j;
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore_zero = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0)
      continue;
    ignore_zero = false;
    if (compress == i) {
      // A preceding piece has already written its own colon, so one more completes the "::"; at
      // index 0 both are needed. 1,0,0,2,0,0,0,3 is written "[1:0:0:2::3]".
      out += (i == 0) ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    std::string piece;
    for (unsigned value = address[i]; value; value >>= 4)
      piece.insert(piece.begin(), digits[value & 0xF]);
    // The digit loop writes no leading zeros and nothing at all for zero, which therefore needs
    // its own "0".
    out += piece.empty() ? "0" : piece;
    if (i != 7)
      out.push_back(':');
  }
  out.push_back(']');
  return out;
}

// --- hosts --------------------------------------------------------------------------------

std::optional<std::string> host_parse(std::u32string_view input, bool opaque) {
  if (!input.empty() && input.front() == U'[') {
    if (input.back() != U']' || input.size() < 2)
      return std::nullopt;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address)
      return std::nullopt;
    return serialize_ipv6(*address);
  }
  if (opaque) {
    for (char32_t c : input) {
      if (is_forbidden_host(c))
        return std::nullopt;
    }
    return percent_encode(input, EncodeSet::c0_control);
  }
  // Decoding comes before the domain conversion and the checks, so an escaped delimiter such as
  // "%2F" is seen as '/' and refused. Escapes may yield broken UTF-8, hence the repair step in
  // between.
  const auto domain = domain_to_ascii(utf8_repair(percent_decode(utf8_encode(input))));
  if (!domain || std::any_of(domain->begin(), domain->end(), [](char c) {
        return is_forbidden_domain(static_cast<unsigned char>(c));
      })) {
    return std::nullopt;
  }
  const std::u32string ascii = utf8_decode(*domain);
  // Once the last label looks numeric there is no falling back to a domain: a failed IPv4 parse
  // fails the host.
  if (ends_in_a_number(ascii))
    return parse_ipv4(ascii);
  return domain;
}

// --- path segments ------------------------------------------------------------------------

bool equals_ignoring_case(std::u32string_view a, std::u32string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i]))
      return false;
  }
  return true;
}

// Escaped dots count as dots, in either letter case. The path state leaves '%' alone, so "%2e"
// reaches these tests still spelled that way.
bool is_single_dot(std::u32string_view s) {
  return s == U"." || equals_ignoring_case(s, U"%2e");
}
bool is_double_dot(std::u32string_view s) {
  return s == U".." || equals_ignoring_case(s, U".%2e") || equals_ignoring_case(s, U"%2e.") ||
         equals_ignoring_case(s, U"%2e%2e");
}

bool is_windows_drive_letter(std::u32string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == U':' || s[1] == U'|');
}
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}
// The letter pair must be the whole text or be followed by a delimiter: "C:/x" and "C|" match,
// "C:foo" does not.
bool starts_with_windows_drive_letter(std::u32string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2)))
    return false;
  return s.size() == 2 || s[2] == U'/' || s[2] == U'\\' || s[2] == U'?' || s[2] == U'#';
}

enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

enum class Override { none, path_start };

// Drops the last segment, as ".." requires. A file URL whose only segment is a drive such as "C:"
// keeps it, so ".." cannot climb above the drive, and an empty path stays empty.
void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 &&
      is_normalized_windows_drive_letter(url.path[0])) {
    return;
  }
  if (!url.path.empty())
    url.path.pop_back();
}

bool is_c0_or_space(char32_t c) {
  return c <= 0x20;
}

// The state machine of the basic URL parser. Only the path-start override is supported,
// which is all that pattern canonicalisation needs.
bool run_parser(std::u32string input, const Url* base, Url& url, State state,
                Override state_override) {
  if (state_override == Override::none) {
    std::size_t first = 0;
    while (first < input.size() && is_c0_or_space(input[first]))
      ++first;
    std::size_t last = input.size();
    while (last > first && is_c0_or_space(input[last - 1]))
      --last;
    input = input.substr(first, last - first);
  }
  // These are removed everywhere, not just at the ends, so "ht\ttps:" reads as "https:". This also
  // applies under an override, unlike the trimming above.
  std::erase_if(input, [](char32_t c) { return c == U'\t' || c == U'\n' || c == U'\r'; });

  // Signed, because the position steps back to -1 when the first character has to be read again.
  const auto n = static_cast<std::ptrdiff_t>(input.size());
  const bool overridden = state_override != Override::none;
  std::u32string buffer;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  const auto remaining_starts_with = [&](std::ptrdiff_t p, char32_t c) {
    return p + 1 < n && input[p + 1] == c;
  };

  // Each turn handles one character, and ++p moves on to the next. A state that does --p hands the
  // same character to the state it switches to. End of input is handled as a character too, so
  // every state gets to flush its buffer.
  for (std::ptrdiff_t p = 0;; ++p) {
    const char32_t c = p < n ? input[p] : end_of_input;
    switch (state) {
      case State::scheme_start:
        if (is_ascii_alpha(c)) {
          buffer.push_back(ascii_lower(c));
          state = State::scheme;
        } else {
          state = State::no_scheme;
          --p;
        }
        break;
      case State::scheme:
        if (is_ascii_alphanumeric(c) || c == U'+' || c == U'-' || c == U'.') {
          buffer.push_back(ascii_lower(c));
        } else if (c == U':') {
          url.scheme = utf8_encode(buffer);
          buffer.clear();
          if (url.scheme == "file") {
            state = State::file;
          } else if (url.special() && base && base->scheme == url.scheme) {
            state = State::special_relative_or_authority;
          } else if (url.special()) {
            state = State::special_authority_slashes;
          } else if (remaining_starts_with(p, U'/')) {
            state = State::path_or_authority;
            ++p;
          } else {
            url.opaque_path = "";
            state = State::opaque_path;
          }
        } else {
          buffer.clear();
          state = State::no_scheme;
          // No scheme after all: with the loop's increment, reading restarts at index 0, now as a
          // relative reference.
          p = -1;
        }
        break;
      case State::no_scheme:
        // Without a base a relative reference cannot be resolved, and a base with an opaque path
        // has no segments to resolve against, so only a fragment may be added to it.
        if (!base || (base->opaque_path && c != U'#'))
          return false;
        if (base->opaque_path && c == U'#') {
          url.scheme = base->scheme;
          url.opaque_path = base->opaque_path;
          url.query = base->query;
          url.fragment = "";
          state = State::fragment;
        } else {
          state = base->scheme != "file" ? State::relative : State::file;
          --p;
        }
        break;
      case State::special_relative_or_authority:
        if (c == U'/' && remaining_starts_with(p, U'/')) {
          state = State::special_authority_ignore_slashes;
          ++p;
        } else {
          state = State::relative;
          --p;
        }
        break;
      case State::path_or_authority:
        if (c == U'/') {
          state = State::authority;
        } else {
          state = State::path;
          --p;
        }
        break;
      case State::relative:
        url.scheme = base->scheme;
        if (c == U'/' || (url.special() && c == U'\\')) {
          state = State::relative_slash;
        } else {
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          url.path = base->path;
          url.query = base->query;
          if (c == U'?') {
            url.query = "";
            state = State::query;
          } else if (c == U'#') {
            url.fragment = "";
            state = State::fragment;
          } else if (c != end_of_input) {
            url.query.reset();
            shorten_path(url);
            state = State::path;
            --p;
          }
        }
        break;
      case State::relative_slash:
        if (url.special() && (c == U'/' || c == U'\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (c == U'/') {
          state = State::authority;
        } else {
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          state = State::path;
          --p;
        }
        break;
      case State::special_authority_slashes:
        state = State::special_authority_ignore_slashes;
        if (c == U'/' && remaining_starts_with(p, U'/')) {
          ++p;
        } else {
          --p;
        }
        break;
      case State::special_authority_ignore_slashes:
        if (c != U'/' && c != U'\\') {
          state = State::authority;
          --p;
        }
        break;
      case State::authority:
        if (c == U'@') {
          // An earlier '@' turned out to belong to the credentials, so it is put back in escaped
          // form: "a@b@h" gives the username "a%40b" and the host h.
          if (at_sign_seen)
            buffer.insert(0, U"%40");
          at_sign_seen = true;
          for (char32_t code_point : buffer) {
            // Only the first ':' separates username from password; later ones are escaped into the
            // password, so "a:b:c@" gives "a" and "b%3Ac".
            if (code_point == U':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            percent_encode_append(password_token_seen ? url.password : url.username, code_point,
                                  EncodeSet::userinfo);
          }
          buffer.clear();
        } else if (c == end_of_input || c == U'/' || c == U'?' || c == U'#' ||
                   (url.special() && c == U'\\')) {
          if (at_sign_seen && buffer.empty())
            return false;
          // What was buffered since the last '@' is the host and port, not credentials. The
          // position goes back to just before its first character so that the host state reads it
          // afresh.
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::host;
        } else {
          buffer.push_back(c);
        }
        break;
      case State::host:
        // Colons inside "[...]" belong to an IPv6 address and do not start a port.
        if (c == U':' && !inside_brackets) {
          if (buffer.empty())
            return false;
          url.host = host_parse(buffer, !url.special());
          if (!url.host)
            return false;
          buffer.clear();
          // The port state, inlined: digits up to the end of the authority.
          std::u32string digits;
          ++p;
          while (p < n && is_ascii_digit(input[p]))
            digits.push_back(input[p++]);
          const char32_t after = p < n ? input[p] : end_of_input;
          if (!(after == end_of_input || after == U'/' || after == U'?' || after == U'#' ||
                (url.special() && after == U'\\'))) {
            return false;
          }
          if (!digits.empty()) {
            std::uint32_t port = 0;
            for (char32_t d : digits) {
              // The cap stops a long digit string from wrapping round 32 bits: "4294967376" would
              // otherwise end up as 80. Capped values still exceed 65535 and are refused below.
              port = std::min<std::uint32_t>(port * 10 + (d - U'0'), 70000);
            }
            if (port > 65535)
              return false;
            url.port = static_cast<std::uint16_t>(port);
            if (default_port(url.scheme) == url.port)
              url.port.reset();
          }
          state = State::path_start;
          --p;
        } else if (c == end_of_input || c == U'/' || c == U'?' || c == U'#' ||
                   (url.special() && c == U'\\')) {
          --p;
          if (url.special() && buffer.empty())
            return false;
          url.host = host_parse(buffer, !url.special());
          if (!url.host)
            return false;
          buffer.clear();
          state = State::path_start;
        } else {
          if (c == U'[')
            inside_brackets = true;
          if (c == U']')
            inside_brackets = false;
          buffer.push_back(c);
        }
        break;
      case State::file:
        url.scheme = "file";
        url.host = "";
        if (c == U'/' || c == U'\\') {
          state = State::file_slash;
        } else if (base && base->scheme == "file") {
          url.host = base->host;
          url.path = base->path;
          url.query = base->query;
          if (c == U'?') {
            url.query = "";
            state = State::query;
          } else if (c == U'#') {
            url.fragment = "";
            state = State::fragment;
          } else if (c != end_of_input) {
            url.query.reset();
            // Input that starts with a drive letter replaces the base path entirely instead of
            // being resolved against it.
            if (!starts_with_windows_drive_letter(std::u32string_view(input).substr(p))) {
              shorten_path(url);
            } else {
              url.path.clear();
            }
            state = State::path;
            --p;
          }
        } else {
          state = State::path;
          --p;
        }
        break;
      case State::file_slash:
        if (c == U'/' || c == U'\\') {
          state = State::file_host;
        } else {
          if (base && base->scheme == "file") {
            url.host = base->host;
            if (!starts_with_windows_drive_letter(std::u32string_view(input).substr(p)) &&
                !base->path.empty() && is_normalized_windows_drive_letter(base->path[0])) {
              url.path.push_back(base->path[0]);
            }
          }
          state = State::path;
          --p;
        }
        break;
      case State::file_host:
        if (c == end_of_input || c == U'/' || c == U'\\' || c == U'?' || c == U'#') {
          --p;
          if (is_windows_drive_letter(buffer)) {
            state = State::path;
          } else if (buffer.empty()) {
            url.host = "";
            state = State::path_start;
          } else {
            url.host = host_parse(buffer, false);
            if (!url.host)
              return false;
            if (*url.host == "localhost")
              url.host = "";
            buffer.clear();
            state = State::path_start;
          }
        } else {
          buffer.push_back(c);
        }
        break;
      case State::path_start:
        if (url.special()) {
          state = State::path;
          if (c != U'/' && c != U'\\')
            --p;
        } else if (!overridden && c == U'?') {
          url.query = "";
          state = State::query;
        } else if (!overridden && c == U'#') {
          url.fragment = "";
          state = State::fragment;
        } else if (c != end_of_input) {
          state = State::path;
          if (c != U'/')
            --p;
        } else if (overridden && !url.host) {
          url.path.emplace_back();
        }
        break;
      case State::path: {
        const bool slash = c == U'/' || (url.special() && c == U'\\');
        // Under the override '?' and '#' do not end the segment, so they reach the encoding branch
        // and become "%3F" and "%23".
        if (c == end_of_input || slash || (!overridden && (c == U'?' || c == U'#'))) {
          if (is_double_dot(buffer)) {
            shorten_path(url);
            // A final ".." or "." still names a directory, so an empty segment is added to keep
            // the trailing slash: "/a/.." becomes "/" and "/a/." becomes "/a/".
            if (!slash)
              url.path.emplace_back();
          } else if (is_single_dot(buffer) && !slash) {
            url.path.emplace_back();
          } else if (!is_single_dot(buffer)) {
            // A drive written "C|" is normalised to "C:", but only as the first segment of a file
            // URL; shorten_path relies on the colon form.
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) {
              buffer[1] = U':';
            }
            // The buffer holds code points already percent-encoded below.
            url.path.push_back(utf8_encode(buffer));
          }
          buffer.clear();
          if (c == U'?') {
            url.query = "";
            state = State::query;
          } else if (c == U'#') {
            url.fragment = "";
            state = State::fragment;
          }
        } else {
          std::string encoded;
          percent_encode_append(encoded, c, EncodeSet::path);
          // The encoded text is plain ASCII, so going through code points here and back at the end
          // of the segment loses nothing.
          buffer += utf8_decode(encoded);
        }
        break;
      }
      case State::opaque_path:
        if (c == U'?') {
          url.query = "";
          state = State::query;
        } else if (c == U'#') {
          url.fragment = "";
          state = State::fragment;
        } else if (c == U' ' &&
                   (remaining_starts_with(p, U'?') || remaining_starts_with(p, U'#'))) {
          // Encoded so that the path keeps its space when the query or fragment is taken off.
          *url.opaque_path += "%20";
        } else if (c != end_of_input) {
          percent_encode_append(*url.opaque_path, c, EncodeSet::c0_control);
        }
        break;
      case State::query:
        // The text is buffered and encoded in one go at the end. The state that switched here has
        // already set query to "", which the append depends on.
        if (c == U'#' || c == end_of_input) {
          *url.query +=
              percent_encode(buffer, url.special() ? EncodeSet::special_query : EncodeSet::query);
          buffer.clear();
          if (c == U'#') {
            url.fragment = "";
            state = State::fragment;
          }
        } else {
          buffer.push_back(c);
        }
        break;
      case State::fragment:
        if (c != end_of_input)
          percent_encode_append(*url.fragment, c, EncodeSet::fragment);
        break;
    }
    // Tested after the state has run, so a state that stepped back at end of input gets another
    // turn with its successor, while one that consumed the end finishes the loop.
    if (p >= n)
      break;
  }
  return true;
}

}  // namespace

bool Url::special() const {
  return is_special_scheme(scheme);
}

// Each segment is preceded by '/', so a single empty segment gives "/" and no segments give an
// empty string.
std::string Url::pathname() const {
  if (opaque_path)
    return *opaque_path;
  std::string out;
  for (const auto& segment : path) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty())
        out += ":" + password;
      out.push_back('@');
    }
    out += *host;
    if (port)
      out += ":" + std::to_string(*port);
  } else if (!opaque_path && path.size() > 1 && path[0].empty()) {
    // Without it "web+x:/.//p" would read back with "p" as its host.
    out += "/.";
  }
  out += pathname();
  // Presence is tested, not emptiness: an address ending in a bare "?" keeps it, and the same
  // holds for "#".
  if (query)
    out += "?" + *query;
  if (fragment)
    out += "#" + *fragment;
  return out;
}

std::optional<Url> url_parse(std::string_view input, const Url* base) {
  Url url;
  if (!run_parser(utf8_decode(input), base, url, State::scheme_start, Override::none)) {
    return std::nullopt;
  }
  return url;
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "ftp" || scheme == "file" || scheme == "http" || scheme == "https" ||
         scheme == "ws" || scheme == "wss";
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws")
    return 80;
  if (scheme == "https" || scheme == "wss")
    return 443;
  if (scheme == "ftp")
    return 21;
  return std::nullopt;
}

std::string percent_encode(std::u32string_view input, EncodeSet set) {
  std::string out;
  for (char32_t c : input)
    percent_encode_append(out, c, set);
  return out;
}

std::optional<std::string> host_parse_special(std::u32string_view input) {
  return host_parse(input, false);
}

// Runs the machine from path_start on a prepared record. "/a/../b?c" gives "/b%3Fc", and empty
// input gives "/".
std::string special_path_serialize(std::u32string_view input) {
  Url url;
  // The special scheme makes backslashes count as slashes. The host has no effect on the result,
  // because pathname writes only the path.
  url.scheme = "https";
  url.host = "dummy.invalid";
  (void)run_parser(std::u32string(input), nullptr, url, State::path_start, Override::path_start);
  return url.pathname();
}

}  // namespace platform::detail
