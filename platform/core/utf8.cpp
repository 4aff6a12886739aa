/*
 * Converts text between UTF-8 bytes and code points. Decoding gives a result for any bytes, with a
 * replacement character where they are malformed, and repairing text is decoding followed by
 * encoding.
 */
#include "utf8.h"

namespace platform::detail {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

}  // namespace

std::u32string utf8_decode(std::string_view bytes) {
  // The Encoding Standard's decoder: a byte outside the range that the sequence allows at
  // its place ends the sequence with one U+FFFD and is read again on its own.
  std::u32string out;
  // Each code point written uses up at least one byte, so this is enough room.
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i++]);
    if (lead < 0x80) {
      out.push_back(lead);
      continue;
    }
    std::size_t needed = 0;
    char32_t code_point = 0;
    // Some lead bytes narrow the range of the second byte only; the loop widens it again after
    // that byte.
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1, code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2, code_point = lead & 0x0F;
      lower = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
      upper = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3, code_point = lead & 0x07;
      lower = lead == 0xF0 ? 0x90 : 0x80;  // no overlong forms
      upper = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
      out.push_back(replacement_character);
      continue;
    }
    // On a bad byte the index stays put, so the outer loop reads that byte as a new lead. E2 82 41
    // gives U+FFFD and then "A". Input that ends too early leaves needed above zero and also gives
    // one U+FFFD.
    for (; needed > 0 && i < bytes.size(); --needed, ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte < lower || byte > upper)
        break;
      code_point = (code_point << 6) | (byte & 0x3F);
      lower = 0x80;
      upper = 0xBF;
    }
    out.push_back(needed == 0 ? code_point : replacement_character);
  }
  return out;
}

// The lead byte carries the top bits and each further byte six more: U+20AC becomes E2 82 AC.
void utf8_append(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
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
  // Exact for ASCII; other text makes the string grow.
  out.reserve(code_points.size());
  for (char32_t c : code_points) {
    utf8_append(out, c);
  }
  return out;
}

std::string utf8_repair(std::string_view bytes) {
  return utf8_encode(utf8_decode(bytes));
}

}  // namespace platform::detail
