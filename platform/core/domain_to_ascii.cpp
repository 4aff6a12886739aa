#include "domain_to_ascii.h"

#include <unicode/uidna.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

namespace platform::detail {

namespace {

struct UidnaClose {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using Uidna = std::unique_ptr<UIDNA, UidnaClose>;

// ICU's UTS #46 processing with the URL Standard's options. The instance is immutable and
// safe to share between threads; none if ICU cannot open it, and then no international
// domain parses.
const UIDNA* url_standard_idna() {
  static const Uidna idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    Uidna opened(uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                     UIDNA_NONTRANSITIONAL_TO_ASCII |
                                     UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                 &status));
    return U_SUCCESS(status) ? std::move(opened) : nullptr;
  }();
  return idna.get();
}

// ICU always applies CheckHyphens and VerifyDnsLength and reports them as errors of their own;
// with both off, hyphens may stand anywhere and labels may be empty or of any length.
constexpr std::uint32_t ignored_errors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4 |
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

using Conversion = int32_t (*)(const UIDNA*, const char*, int32_t, char*, int32_t, UIDNAInfo*,
                               UErrorCode*);

struct Converted {
  std::string text;
  std::uint32_t errors = 0;
};

// One of ICU's whole-name conversions; none only when ICU itself fails (out of memory).
std::optional<Converted> convert(Conversion conversion, const UIDNA* idna, std::string_view name) {
  if (name.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    return std::nullopt;
  // Punycode can make a short name longer; ICU tells the length it needs when it does not fit.
  std::string out(name.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = conversion(idna, name.data(), static_cast<int32_t>(name.size()),
                                      out.data(), static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status))
      return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return Converted{std::move(out), info.errors};
  }
  return std::nullopt;
}

bool starts_with_ace_prefix(std::string_view label) {
  static constexpr std::string_view prefix = "xn--";
  return label.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), label.begin(), [](char p, char c) {
           return p == ((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
         });
}

template <typename Predicate>
bool any_label(std::string_view domain, Predicate predicate) {
  for (std::size_t start = 0;;) {
    const std::size_t dot = domain.find('.', start);
    if (predicate(domain.substr(start, dot - start)))
      return true;
    if (dot == std::string_view::npos)
      return false;
    start = dot + 1;
  }
}

// With CheckHyphens off, a label must not start with "xn--" once decoded. ICU reports such a
// label only as a hyphen in the third and fourth place, which is ignored here, so the decoded
// labels of such a result are looked at.
bool has_decoded_ace_prefix(const UIDNA* idna, std::string_view ascii) {
  const auto unicode = convert(uidna_nameToUnicodeUTF8, idna, ascii);
  return !unicode || any_label(unicode->text, starts_with_ace_prefix);
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  // An ASCII domain without "xn--" labels only needs lower case.
  if (std::all_of(domain.begin(), domain.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
      !any_label(domain, starts_with_ace_prefix)) {
    if (domain.empty())
      return std::nullopt;
    std::string lower(domain);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z')
        c += 'a' - 'A';
    }
    return lower;
  }

  const UIDNA* idna = url_standard_idna();
  if (!idna)
    return std::nullopt;
  auto ascii = convert(uidna_nameToASCII_UTF8, idna, domain);
  if (!ascii || (ascii->errors & ~ignored_errors) != 0 || ascii->text.empty())
    return std::nullopt;
  if ((ascii->errors & UIDNA_ERROR_HYPHEN_3_4) != 0 && has_decoded_ace_prefix(idna, ascii->text))
    return std::nullopt;
  return std::move(ascii->text);
}

}  // namespace platform::detail
