#include "domain_to_ascii.h"

#include <idn2.h>
#include <unictype.h>
#include <uninorm.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "punycode.h"
#include "utf8.h"

// libidn2 maps labels with the UTS #46 table, but then judges them by IDNA2008, whose rules
// differ from the ones the URL Standard asks for. What it gets right is used as it stands
// (the mapping, normalisation, the status of each code point, a leading combining mark);
// around it this file adds what it leaves out (the bidirectional rule across the labels of a
// domain, the joiner rules for labels that arrive as "xn--" labels, the checks on a decoded
// "xn--" label) and lifts what it adds (the hyphen rules, IDNA2008's own refusal of symbols,
// the limit on a domain's length).

namespace platform::detail {

namespace {

bool is_ascii(std::u32string_view text) {
  return std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; });
}

std::u32string ascii_lowercase(std::u32string_view text) {
  std::u32string out(text);
  for (char32_t& c : out) {
    if (c >= U'A' && c <= U'Z')
      c += 32;
  }
  return out;
}

std::u32string widen(std::string_view ascii) {
  return std::u32string(ascii.begin(), ascii.end());
}

bool has_ace_prefix(std::u32string_view label) {
  return label.size() >= 4 && ascii_lowercase(label.substr(0, 4)) == U"xn--";
}

// The full stop and the three that the mapping turns into it. No other code point maps to
// one, and normalisation never makes or removes one, so a domain splits into the same labels
// before the mapping as after it.
bool is_label_separator(char32_t c) {
  return c == U'.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61;
}

bool is_forbidden_domain_code_point(char32_t c) {
  switch (c) {
    case U' ':
    case U'#':
    case U'%':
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
    case 0x7F:
      return true;
    default:
      return c <= 0x1F;
  }
}

// --- libidn2 ------------------------------------------------------------------------------

struct Idn2Free {
  void operator()(std::uint8_t* p) const { idn2_free(p); }
};

struct Lookup {
  int rc = IDN2_OK;
  std::string ascii;
};

// One label through libidn2's UTS #46 processing. An "xn--" label is decoded and its code
// points checked by their status; the round trip through IDNA2008 is left off, since it would
// refuse what UTS #46 keeps valid.
Lookup idn2_label(std::u32string_view label) {
  const std::string utf8 = utf8_encode(label);
  std::uint8_t* raw = nullptr;
  const int rc = idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(utf8.c_str()), &raw,
                                IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT | IDN2_NO_ALABEL_ROUNDTRIP);
  const std::unique_ptr<std::uint8_t, Idn2Free> out(raw);
  if (rc != IDN2_OK)
    return {rc, {}};
  return {rc, reinterpret_cast<const char*>(out.get())};
}

bool is_hyphen_rule(int rc) {
  return rc == IDN2_2HYPHEN || rc == IDN2_HYPHEN_STARTEND;
}

// libidn2 applies IDNA2008's hyphen rules (no hyphen first or last, none in both the third
// and the fourth place), which the URL Standard turns off. A label that fails them is judged
// again with its hyphens, and the two code points that map to one, replaced by a stand-in
// that every other rule there treats alike: an extended Arabic-Indic digit that the label
// does not hold (valid, a starter that composes with nothing, not joining; its
// bidirectional class is judged in this file, not by libidn2's rule).
struct StandIn {
  std::u32string label;
  char32_t stand_in;
};

std::optional<StandIn> with_stand_in(std::u32string_view label) {
  for (char32_t digit = 0x06F0; digit <= 0x06F9; ++digit) {
    if (label.find(digit) != std::u32string_view::npos)
      continue;
    StandIn out{std::u32string(label), digit};
    for (char32_t& c : out.label) {
      if (c == U'-' || c == 0xFE63 || c == 0xFF0D)
        c = digit;
    }
    return out;
  }
  return std::nullopt;
}

// --- the checks libidn2 leaves out --------------------------------------------------------

std::u32string nfc(std::u32string_view text) {
  static_assert(sizeof(ucs4_t) == sizeof(char32_t));
  std::size_t length = 0;
  ucs4_t* raw = u32_normalize(UNINORM_NFC, reinterpret_cast<const ucs4_t*>(text.data()),
                              text.size(), nullptr, &length);
  if (!raw)
    return {};
  std::u32string out(reinterpret_cast<const char32_t*>(raw), length);
  std::free(raw);
  return out;
}

bool is_joining_type(char32_t c, std::initializer_list<int> types) {
  const int type = uc_joining_type(c);
  return std::find(types.begin(), types.end(), type) != types.end();
}

// CONTEXTJ of RFC 5892, Appendix A.1 and A.2.
bool joiners_allowed(std::u32string_view label) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char32_t c = label[i];
    if (c != 0x200C && c != 0x200D)
      continue;
    if (i > 0 && uc_combining_class(label[i - 1]) == UC_CCC_VR)
      continue;
    if (c == 0x200D)
      return false;
    std::size_t before = i;
    while (before > 0 && is_joining_type(label[before - 1], {UC_JOINING_TYPE_T}))
      --before;
    if (before == 0 ||
        !is_joining_type(label[before - 1], {UC_JOINING_TYPE_L, UC_JOINING_TYPE_D})) {
      return false;
    }
    std::size_t after = i + 1;
    while (after < label.size() && is_joining_type(label[after], {UC_JOINING_TYPE_T}))
      ++after;
    if (after == label.size() ||
        !is_joining_type(label[after], {UC_JOINING_TYPE_R, UC_JOINING_TYPE_D})) {
      return false;
    }
  }
  return true;
}

bool is_bidi_class(char32_t c, std::initializer_list<int> classes) {
  const int bidi_class = uc_bidi_class(c);
  return std::find(classes.begin(), classes.end(), bidi_class) != classes.end();
}

bool is_rtl(char32_t c) {
  return is_bidi_class(c, {UC_BIDI_R, UC_BIDI_AL, UC_BIDI_AN});
}

// The six conditions of RFC 5893, section 2, which every label of a domain that holds a
// right-to-left character must meet.
bool meets_bidi_rule(std::u32string_view label) {
  const bool rtl = is_bidi_class(label.front(), {UC_BIDI_R, UC_BIDI_AL});
  if (!rtl && !is_bidi_class(label.front(), {UC_BIDI_L}))
    return false;
  std::size_t end = label.size();
  while (end > 0 && is_bidi_class(label[end - 1], {UC_BIDI_NSM}))
    --end;
  const char32_t last = label[end - 1];
  if (!rtl) {
    return is_bidi_class(last, {UC_BIDI_L, UC_BIDI_EN}) &&
           std::all_of(label.begin(), label.end(), [](char32_t c) {
             return is_bidi_class(c, {UC_BIDI_L, UC_BIDI_EN, UC_BIDI_ES, UC_BIDI_CS, UC_BIDI_ET,
                                      UC_BIDI_ON, UC_BIDI_BN, UC_BIDI_NSM});
           });
  }
  const bool allowed = std::all_of(label.begin(), label.end(), [](char32_t c) {
    return is_bidi_class(c, {UC_BIDI_R, UC_BIDI_AL, UC_BIDI_AN, UC_BIDI_EN, UC_BIDI_ES, UC_BIDI_CS,
                             UC_BIDI_ET, UC_BIDI_ON, UC_BIDI_BN, UC_BIDI_NSM});
  });
  const bool european = std::any_of(label.begin(), label.end(),
                                    [](char32_t c) { return is_bidi_class(c, {UC_BIDI_EN}); });
  const bool arabic = std::any_of(label.begin(), label.end(),
                                  [](char32_t c) { return is_bidi_class(c, {UC_BIDI_AN}); });
  return allowed && !(european && arabic) &&
         is_bidi_class(last, {UC_BIDI_R, UC_BIDI_AL, UC_BIDI_EN, UC_BIDI_AN});
}

// --- labels -------------------------------------------------------------------------------

struct Label {
  std::string ascii;
  std::u32string unicode;  // what the bidirectional rule judges
};

std::optional<std::string> ace_form(std::u32string_view mapped) {
  if (is_ascii(mapped))
    return utf8_encode(mapped);
  const auto encoded = punycode_encode(mapped);
  if (!encoded)
    return std::nullopt;
  return "xn--" + *encoded;
}

// Whether the code points of an "xn--" label (lower case) are valid as they stand: normalised,
// each one valid, no combining mark first.
bool has_valid_code_points(std::string_view ace, std::u32string_view decoded) {
  const Lookup first = idn2_label(widen(ace));
  if (first.rc == IDN2_OK)
    return first.ascii == ace;
  if (!is_hyphen_rule(first.rc))
    return false;
  const auto substituted = with_stand_in(decoded);
  if (!substituted)
    return false;
  const auto encoded = ace_form(substituted->label);
  return encoded && idn2_label(widen(*encoded)).rc == IDN2_OK;
}

// An "xn--" label, after the mapping: it must decode to a label that is not empty, holds a
// code point beyond ASCII, does not itself start with "xn--" and passes every check as it
// stands. The label is kept as it is.
std::optional<std::u32string> decode_ace_label(std::string_view ace) {
  auto decoded = punycode_decode(ace.substr(4));
  if (!decoded || decoded->empty() || is_ascii(*decoded) || has_ace_prefix(*decoded))
    return std::nullopt;
  if (!has_valid_code_points(ace, *decoded) || !joiners_allowed(*decoded))
    return std::nullopt;
  return decoded;
}

// A label beyond ASCII, mapped and checked by libidn2: its ASCII form, which may be an
// "xn--" label that the caller still decodes and checks.
std::optional<std::string> map_label(std::u32string_view label) {
  Lookup result = idn2_label(label);
  if (result.rc == IDN2_OK)
    return result.ascii;
  if (is_hyphen_rule(result.rc)) {
    if (const auto substituted = with_stand_in(label)) {
      result = idn2_label(substituted->label);
      if (result.rc == IDN2_OK) {
        if (!result.ascii.starts_with("xn--"))
          return std::nullopt;
        auto mapped = punycode_decode(std::string_view(result.ascii).substr(4));
        if (!mapped)
          return std::nullopt;
        std::replace(mapped->begin(), mapped->end(), substituted->stand_in, U'-');
        return ace_form(*mapped);
      }
    }
  }
  // IDNA2008 refuses symbols, emoji and other code points that UTS #46 keeps valid. A label
  // whose only mapping is ASCII lower case and the removal of variation selectors (an emoji's
  // U+FE0F) is taken as it stands, normalised; the check of the "xn--" form then accepts it
  // only if every code point left is valid.
  if (result.rc == IDN2_DISALLOWED) {
    std::u32string unmapped = ascii_lowercase(label);
    std::erase_if(unmapped, [](char32_t c) {
      return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
    });
    const std::u32string candidate = nfc(unmapped);
    if (candidate.empty() || is_ascii(candidate))
      return std::nullopt;
    return ace_form(candidate);
  }
  return std::nullopt;
}

std::optional<Label> label_to_ascii(std::u32string_view label) {
  std::string ascii;
  if (is_ascii(label)) {
    ascii = utf8_encode(ascii_lowercase(label));
  } else if (auto mapped = map_label(label)) {
    ascii = std::move(*mapped);
  } else {
    return std::nullopt;
  }
  if (!ascii.starts_with("xn--")) {
    std::u32string unicode = widen(ascii);
    return Label{std::move(ascii), std::move(unicode)};
  }
  auto decoded = decode_ace_label(ascii);
  if (!decoded)
    return std::nullopt;
  return Label{std::move(ascii), std::move(*decoded)};
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::u32string_view domain) {
  // An ASCII forbidden code point stays in the result whatever the labels map to, so it fails
  // the domain before libidn2 sees it (a NUL among them).
  if (std::any_of(domain.begin(), domain.end(),
                  [](char32_t c) { return c < 0x80 && is_forbidden_domain_code_point(c); })) {
    return std::nullopt;
  }
  // Each label goes to libidn2 on its own, which also keeps its limit on a domain's length
  // out. Its limit on a label's (63 in the ASCII form) stays: such a label cannot be mapped
  // here, and no name in DNS holds one.
  std::vector<std::u32string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= domain.size(); ++i) {
    if (i == domain.size() || is_label_separator(domain[i])) {
      pieces.push_back(domain.substr(start, i - start));
      start = i + 1;
    }
  }

  std::string result;
  // An ASCII domain without "xn--" labels only needs lower case.
  if (is_ascii(domain) && std::none_of(pieces.begin(), pieces.end(), has_ace_prefix)) {
    result = utf8_encode(ascii_lowercase(domain));
  } else {
    std::vector<Label> labels;
    bool bidi_domain = false;
    for (const auto piece : pieces) {
      auto label = label_to_ascii(piece);
      if (!label)
        return std::nullopt;
      bidi_domain =
          bidi_domain || std::any_of(label->unicode.begin(), label->unicode.end(), is_rtl);
      labels.push_back(std::move(*label));
    }
    for (const auto& label : labels) {
      if (bidi_domain && !label.unicode.empty() && !meets_bidi_rule(label.unicode))
        return std::nullopt;
      if (&label != &labels.front())
        result.push_back('.');
      result += label.ascii;
    }
  }
  if (result.empty())
    return std::nullopt;
  if (std::any_of(result.begin(), result.end(), [](char c) {
        return is_forbidden_domain_code_point(static_cast<unsigned char>(c));
      })) {
    return std::nullopt;
  }
  return result;
}

}  // namespace platform::detail
