/*
 * Converts text between UTF-8 bytes and code points in both directions. Decoding reports no error:
 * a malformed sequence becomes U+FFFD and reading goes on behind it, so bad input gives altered
 * text rather than a failure. Encoding appends one code point at a time and does not validate it.
 */
#include "url_parser_utf8.h"

namespace platform::detail {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

std::u32string utf8_decode(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t lowest = 0;
    // C0 and C1 are left out because they could only begin overlong forms, F5 and above because
    // they would pass 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code_point = lead & 0x1F, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code_point = lead & 0x0F, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code_point = lead & 0x07, lowest = 0x10000;
    } else {
      out.push_back(replacement_character);
      ++i;
      continue;
    }
    std::size_t taken = 1;
    // Stops at the first byte that is not a continuation, so that byte is read again as a lead: E2
    // 82 41 gives U+FFFD, then 'A'.
    while (taken < length && i + taken < bytes.size() &&
           is_continuation(static_cast<unsigned char>(bytes[i + taken]))) {
      code_point = (code_point << 6) | (static_cast<unsigned char>(bytes[i + taken]) & 0x3F);
      ++taken;
    }
    // The value checks catch sequences of full length: E0 80 80 decodes to 0, below 0x800, and ED
    // A0 80 to the surrogate 0xD800.
    if (taken < length || code_point < lowest || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF)) {
      // One replacement per maximal bad subpart; a lone lead byte or a cut sequence.
      out.push_back(replacement_character);
      i += taken;
      continue;
    }
    out.push_back(code_point);
    i += taken;
  }
  return out;
}

void utf8_append(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    // U+20AC becomes E2 82 AC: the top four bits, then two groups of six.
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

std::string utf8_encode(std::u32string_view code_points) {
  std::string out;
  out.reserve(code_points.size());
  for (char32_t c : code_points) {
    utf8_append(out, c);
  }
  return out;
}

}  // namespace platform::detail
