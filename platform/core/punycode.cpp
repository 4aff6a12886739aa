/*
 * Converts between code points and their ASCII form. ASCII characters come first, in order; each
 * other one becomes a variable-length number saying how far a combined counter of code point and
 * position advances. Encoder and decoder must call threshold and adapt with the same values at the
 * same steps, because the text does not carry the bias.
 */
#include "punycode.h"

#include <cstdint>
#include <limits>

namespace platform::detail {

namespace {

constexpr std::uint32_t base = 36;
constexpr std::uint32_t t_min = 1;
constexpr std::uint32_t t_max = 26;
constexpr std::uint32_t skew = 38;
constexpr std::uint32_t damp = 700;
constexpr std::uint32_t initial_bias = 72;
constexpr std::uint32_t initial_n = 0x80;
// Every intermediate value stays below this, so that no step can wrap.
constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();

// Sets the bias for the next number from the size of the last one. A first delta of 745 with 6
// points shrinks to 1, which gives bias 0.
std::uint32_t adapt(std::uint64_t delta, std::uint64_t points, bool first) {
  delta = first ? delta / damp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((base - t_min) * t_max) / 2) {
    delta /= base - t_min;
    k += base;
  }
  return static_cast<std::uint32_t>(k + (base - t_min + 1) * delta / (delta + skew));
}

std::optional<std::uint32_t> digit_value(char c) {
  if (c >= 'a' && c <= 'z')
    return static_cast<std::uint32_t>(c - 'a');
  if (c >= 'A' && c <= 'Z')
    return static_cast<std::uint32_t>(c - 'A');
  if (c >= '0' && c <= '9')
    return static_cast<std::uint32_t>(c - '0' + 26);
  return std::nullopt;
}

char digit_char(std::uint32_t d) {
  return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

// A digit below the threshold ends its number. With bias 72, k = 36 and 72 give 1, and k = 108
// gives 26.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias)
    return t_min;
  if (k >= bias + t_max)
    return t_max;
  return k - bias;
}

bool is_scalar_value(std::uint64_t c) {
  return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

}  // namespace

std::optional<std::u32string> punycode_decode(std::string_view input) {
  std::u32string output;
  // The last hyphen separates the two parts, since the ASCII part may hold hyphens itself. A
  // hyphen at index 0 is not skipped and then fails as a digit.
  const auto delimiter = input.rfind('-');
  std::size_t in = 0;
  if (delimiter != std::string_view::npos && delimiter > 0) {
    for (std::size_t j = 0; j < delimiter; ++j) {
      const auto c = static_cast<unsigned char>(input[j]);
      if (c >= 0x80)
        return std::nullopt;
      output.push_back(c);
    }
    in = delimiter + 1;
  }
  std::uint64_t n = initial_n;
  std::uint64_t i = 0;
  std::uint32_t bias = initial_bias;
  while (in < input.size()) {
    const std::uint64_t old_i = i;
    std::uint64_t w = 1;
    for (std::uint32_t k = base;; k += base) {
      if (in >= input.size())
        return std::nullopt;
      const auto digit = digit_value(input[in++]);
      if (!digit)
        return std::nullopt;
      // The digit is at most 35 and i and w fit in 32 bits, so this 64-bit sum is exact when it is
      // checked.
      i += *digit * w;
      if (i > limit)
        return std::nullopt;
      const std::uint32_t t = threshold(k, bias);
      if (*digit < t)
        break;
      w *= base - t;
      if (w > limit)
        return std::nullopt;
    }
    // One number holds both code point and position. For "bcher-kva", i is 745 and points is 6: n
    // grows by 124 to 0xFC and i becomes 1, giving "bücher".
    const std::uint64_t points = output.size() + 1;
    bias = adapt(i - old_i, points, old_i == 0);
    n += i / points;
    i %= points;
    if (!is_scalar_value(n))
      return std::nullopt;
    output.insert(output.begin() + static_cast<std::ptrdiff_t>(i), static_cast<char32_t>(n));
    // Moves past the inserted character. It also makes i nonzero, so adapt treats only the first
    // number as first.
    ++i;
  }
  return output;
}

std::optional<std::string> punycode_encode(std::u32string_view input) {
  std::string output;
  for (char32_t c : input) {
    if (!is_scalar_value(c))
      return std::nullopt;
    if (c < 0x80)
      output.push_back(static_cast<char>(c));
  }
  const std::size_t basic = output.size();
  std::size_t handled = basic;
  if (basic > 0)
    output.push_back('-');
  std::uint64_t n = initial_n;
  std::uint64_t delta = 0;
  std::uint32_t bias = initial_bias;
  while (handled < input.size()) {
    std::uint64_t m = limit;
    for (char32_t c : input) {
      if (c >= n && c < m)
        m = c;
    }
    // Skipping to the next code point m passes every position once per value skipped. For "bücher"
    // that is 124 * 6 = 744, and the "b" before the "ü" makes it 745.
    delta += (m - n) * (handled + 1);
    if (delta > limit)
      return std::nullopt;
    n = m;
    for (char32_t c : input) {
      if (c < n && ++delta > limit)
        return std::nullopt;
      if (c != n)
        continue;
      // Writes the lowest digit first: 745 with bias 72 gives 10, 21, 0, which is "kva".
      std::uint64_t q = delta;
      for (std::uint32_t k = base;; k += base) {
        const std::uint32_t t = threshold(k, bias);
        if (q < t)
          break;
        output.push_back(digit_char(static_cast<std::uint32_t>(t + (q - t) % (base - t))));
        q = (q - t) / (base - t);
      }
      output.push_back(digit_char(static_cast<std::uint32_t>(q)));
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return output;
}

}  // namespace platform::detail
