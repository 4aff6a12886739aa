#include "url_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/parsed_url.h"
#include "utf8.h"

namespace {

using platform::detail::url_parse;

struct ParseCase {
  std::string input;
  std::string base;
  // Expected components; "!" for an input that is not a valid URL.
  std::string scheme = {};
  std::string username = {};
  std::string password = {};
  std::string host = {};
  std::string port = {};
  std::string pathname = {};
  std::string query = {};
  std::string fragment = {};
};

TEST(UrlParser, AgreesWithTheUrlStandard) {
  const std::vector<ParseCase> cases = {
      {"HTTPS://WWW.Example.COM/app?nc=1#top", "", "https", "", "", "www.example.com", "", "/app",
       "nc=1", "top"},
      {"https://example.com:443/", "", "https", "", "", "example.com", "", "/", "", ""},
      {"http://example.com:80/", "", "http", "", "", "example.com", "", "/", "", ""},
      {"http://example.com:0443/", "", "http", "", "", "example.com", "443", "/", "", ""},
      {"https://example.com", "", "https", "", "", "example.com", "", "/", "", ""},
      {"https://example.com/a/./b/../c/%2e%2E/d", "", "https", "", "", "example.com", "", "/a/d",
       "", ""},
      {"https://example.com/a/..", "", "https", "", "", "example.com", "", "/", "", ""},
      {"https://example.com\\a\\b", "", "https", "", "", "example.com", "", "/a/b", "", ""},
      {"  https://exa\tmple.com/\n ", "", "https", "", "", "example.com", "", "/", "", ""},
      {"https://u:p@example.com/", "", "https", "u", "p", "example.com", "", "/", "", ""},
      {"https://a b@example.com/", "", "https", "a%20b", "", "example.com", "", "/", "", ""},
      {"https://example.com/ä \"<>`{}?q=ä \"'<>`#ä \"<>`", "", "https", "", "", "example.com", "",
       "/%C3%A4%20%22%3C%3E%60%7B%7D", "q=%C3%A4%20%22%27%3C%3E`", "%C3%A4%20%22%3C%3E%60"},
      {"https://%65xample.com/", "", "https", "", "", "example.com", "", "/", "", ""},
      {"https://0x7f.1/", "", "https", "", "", "127.0.0.1", "", "/", "", ""},
      {"https://[0:0:0:0:0:0:0:1]/", "", "https", "", "", "[::1]", "", "/", "", ""},
      {"https://[::ffff:192.168.0.1]/", "", "https", "", "", "[::ffff:c0a8:1]", "", "/", "", ""},
      {"mailto:Someone@Example.com", "", "mailto", "", "", "", "", "Someone@Example.com", "", ""},
      {"foo://Host/p", "", "foo", "", "", "Host", "", "/p", "", ""},
      {"file:///C:/x/../..", "", "file", "", "", "", "", "/C:/", "", ""},
      {"../b?x", "https://example.com/a/c/d", "https", "", "", "example.com", "", "/a/b", "x", ""},
      {"//other.example/p", "https://example.com/", "https", "", "", "other.example", "", "/p", "",
       ""},
      {"not a url", "", "!"},
      {"https://", "", "!"},
      {"https://example.com:65536/", "", "!"},
      {"https://example.com:8a/", "", "!"},
      {"https://exa mple.com/", "", "!"},
      {"https://exa%25mple.com/", "", "!"},
      {"https://1.2.3.256/", "", "!"},
      {"https://[::1/", "", "!"},
      {"https://user@/", "", "!"},
      {"https://bücher.example/", "", "https", "", "", "xn--bcher-kva.example", "", "/", "", ""},
      {"sc://ñ.test/", "", "sc", "", "", "%C3%B1.test", "", "/", "", ""},  // opaque: no mapping
  };
  for (const auto& c : cases) {
    std::optional<platform::detail::Url> base;
    if (!c.base.empty())
      base = url_parse(c.base);
    const auto url = url_parse(c.input, base ? &*base : nullptr);
    if (c.scheme == "!") {
      EXPECT_FALSE(url) << c.input;
      continue;
    }
    ASSERT_TRUE(url) << c.input;
    const std::vector<std::string> got = {url->scheme,
                                          url->username,
                                          url->password,
                                          url->host.value_or(""),
                                          url->port ? std::to_string(*url->port) : "",
                                          url->pathname(),
                                          url->query.value_or(""),
                                          url->fragment.value_or("")};
    const std::vector<std::string> expected = {c.scheme, c.username, c.password, c.host,
                                               c.port,   c.pathname, c.query,    c.fragment};
    EXPECT_EQ(got, expected) << c.input;
  }
}

// Host of a special URL through domain to ASCII; "!" when the URL does not parse.
TEST(UrlParser, MapsInternationalHostsToTheirAsciiForm) {
  std::string long_labels;
  for (int i = 0; i < 5; ++i)
    long_labels += std::string(60, 'a') + ".";
  const std::string long_ace = "xn--" + std::string(62, 'b') + "-9ef";  // "ä" and 62 "b"
  const std::vector<std::pair<std::string, std::string>> cases = {
      // International names and their "xn--" form, which is kept (in lower case).
      {"http://你好你好", "xn--6qqa088eba"},
      {"https://faß.ExAmPlE/", "xn--fa-hia.example"},  // ß kept: non-transitional
      {"http://도메인.한국/", "xn--hq1bm8jm9l.xn--3e0b707e"},
      {"http://XN--HQ1BM8JM9L.한국", "xn--hq1bm8jm9l.xn--3e0b707e"},
      {"http://ä.ä.ä.", "xn--4ca.xn--4ca.xn--4ca."},
      {"http://.ä..", ".xn--4ca.."},  // empty labels anywhere
      // The mapping: full-width letters and digits, the other full stops, percent-encoded
      // UTF-8, a code point mapped to nothing, a label that maps to an "xn--" label.
      {"http://Ｇｏ.com", "go.com"},
      {"http://www。example．com｡", "www.example.com."},
      {"http://%E4%BD%A0%E5%A5%BD.com", "xn--6qq79v.com"},
      {"http://１２７.０.０.１", "127.0.0.1"},
      {"http://a.%C2%AD.b", "a..b"},
      {"http://ｘｎ--zca", "xn--zca"},
      // What IDNA2008 refuses and the URL Standard keeps: hyphens anywhere, symbols, emoji.
      {"http://-x.한국", "-x.xn--3e0b707e"},
      {"http://ab--ä.com", "xn--ab---ooa.com"},
      {"http://-ä-.com", "xn-----via.com"},
      {"http://☃.net", "xn--n3h.net"},
      {"http://❤️.ws", "xn--qei.ws"},  // the variation selector is dropped
      {"http://I❤NY.com", "xn--iny-4r6a.com"},
      {"http://xn--ls8h.la", "xn--ls8h.la"},
      {"http://a†--.x", "xn--a---kp0a.x"},
      // Symbols beside what the mapping changes: full-width letters, a code point mapped to
      // nothing, ones that map to several (½ to "1⁄2", ⑴ to "(1)").
      {"http://❤Ａ.com", "xn--a-6iq.com"},
      {"http://I❤ＮＹ.com", "xn--iny-4r6a.com"},
      {"http://%C2%AD☃", "xn--n3h"},
      {"http://½☃", "xn--12-c6t722a"},
      {"http://⑴☃.net", "xn--(1)-um5a.net"},
      {"http://☃　.net", "!"},  // the ideographic space maps to a space here too
      // Right-to-left labels and joiners.
      {"http://a.עב", "a.xn--5db7a"},
      {"http://1.עב", "!"},            // in a right-to-left name every label starts with a letter
      {"http://א١1", "!"},             // European and Arabic digits together
      {"http://xn--1-0hcd.com", "!"},  // the same rule for a label given as "xn--"
      {"http://\u0915\u094D\u200D\u0937", "xn--11b2ezcw70k"},  // ZWJ after a virama
      {"http://\u0628\u200C\u0628", "xn--ngba799q"},           // ZWNJ between joining letters
      {"http://a%E2%80%8Db", "!"},
      {"http://xn--ab-m1t", "!"},  // the same ZWJ given as "xn--"
      // "xn--" labels that are not valid Punycode of a valid label.
      {"http://a.b.c.xn--pokxncvks", "!"},  // decodes to code points that are mapped
      {"http://xn--", "!"},
      {"http://xn--ASCII-", "!"},        // decodes to ASCII only
      {"http://xn--xn--a-ecp", "!"},     // decodes to a label that itself starts with "xn--"
      {"http://xn--a", "!"},             // decodes to a control character
      {"http://xn--a_b", "!"},           // not a Punycode digit
      {"http://xn--99999999999a", "!"},  // past the last code point
      {"http://xn--e-xbb", "!"},         // decodes to a label that is not normalised
      {"http://xn--ü.com", "!"},         // holds more than ASCII
      // Labels that map to nothing or to what a host may not hold.
      {"http://%C2%AD/", "!"},
      {"http://％４１.com", "!"},  // maps to "%41"
      {"http://a　b", "!"},        // the ideographic space maps to a space
      {"http://a%00b", "!"},
      {"http://%ff", "!"},  // U+FFFD
      {"http://\uFDD0zyx.com", "!"},
      {"http://\u0301a.com", "!"},  // a combining mark first
      // ASCII hosts: lower case only, no length limit, no rules on hyphens or underscores.
      {"http://EXAMPLE.com", "example.com"},
      {"http://-x.ab--c._srv.example", "-x.ab--c._srv.example"},
      {"http://" + std::string(70, 'x') + ".com", std::string(70, 'x') + ".com"},
      {"http://exa%25mple.com", "!"},
      // No limit on a label's length in its "xn--" form, nor on a domain's, international or
      // not.
      {"http://ä" + std::string(62, 'b') + ".com", long_ace + ".com"},
      {"http://" + long_ace + ".com", long_ace + ".com"},
      {"http://" + long_labels + "한국", long_labels + "xn--3e0b707e"},
  };
  for (const auto& [input, host] : cases) {
    const auto url = url_parse(input);
    if (host == "!") {
      EXPECT_FALSE(url) << input << " gave " << (url ? url->host.value_or("") : "");
      continue;
    }
    ASSERT_TRUE(url) << input;
    EXPECT_EQ(url->host, host) << input;
  }
}

TEST(UrlParser, ParsesAbsoluteUrlsForCallersOutsideThePlatform) {
  struct Case {
    std::string input;
    std::string scheme;  // "!" when the text is not an absolute URL
    std::string href;
  };
  const std::vector<Case> cases = {
      {"mailto:x@example.test", "mailto", "mailto:x@example.test"},
      {"tel:+82-2-123", "tel", "tel:+82-2-123"},
      {"mailto:a%20b@x?subject=hi%20there", "mailto", "mailto:a%20b@x?subject=hi%20there"},
      // Opaque paths keep spaces (but the one before the query); queries and fragments
      // encode them; non-ASCII and controls are encoded everywhere.
      {"mailto:a b@x?subject=hi there#f g", "mailto", "mailto:a b@x?subject=hi%20there#f%20g"},
      {"javascript:a ?b", "javascript", "javascript:a%20?b"},
      {"mailto:é\x01\x7F@x?q='é\"#\"`", "mailto", "mailto:%C3%A9%01%7F@x?q='%C3%A9%22#%22%60"},
      // Controls and spaces at the ends go, tabs and newlines anywhere, the scheme is
      // lower-cased.
      {"\x01 MaIlTo:X@Y \n", "mailto", "mailto:X@Y"},
      {"ma\til\nto:x@\r\ny", "mailto", "mailto:x@y"},
      {"mailto:", "mailto", "mailto:"},
      {"javascript:alert(1)", "javascript", "javascript:alert(1)"},
      {"JavaScript:alert(1)", "javascript", "javascript:alert(1)"},
      {"file:///etc/passwd", "file", "file:///etc/passwd"},
      {"file://localhost/etc/passwd", "file", "file:///etc/passwd"},
      {"HTTPS://도메인.한국/a b?c d#e", "https",
       "https://xn--hq1bm8jm9l.xn--3e0b707e/a%20b?c%20d#e"},
      {"http://u:p@EXAMPLE.com:80/?q=a'b", "http", "http://u:p@example.com/?q=a%27b"},
      {"web+x:/.//p", "web+x", "web+x:/.//p"},
      {"foo://Host:8/p", "foo", "foo://Host:8/p"},
      // Text that looks like something else but is an absolute URL all the same.
      {"localhost:8080", "localhost", "localhost:8080"},
      {"C:\\Windows\\notepad.exe", "c", "c:\\Windows\\notepad.exe"},
      // Not absolute URLs, or not valid ones.
      {"example.com", "!", ""},
      {"www.example.com/path", "!", ""},
      {"/etc/passwd", "!", ""},
      {"notepad.exe", "!", ""},
      {"//example.com/x", "!", ""},
      {"?q", "!", ""},
      {"", "!", ""},
      {" \t", "!", ""},
      {"1http://example.com", "!", ""},
      {"http://exa mple.com", "!", ""},
      {"https://", "!", ""},
      {"http://a.b.c.xn--pokxncvks/", "!", ""},
  };
  for (const auto& c : cases) {
    const auto url = platform::url_parse_absolute(c.input);
    if (c.scheme == "!") {
      EXPECT_FALSE(url) << testing::PrintToString(c.input) << " gave " << (url ? url->href() : "");
      continue;
    }
    ASSERT_TRUE(url) << testing::PrintToString(c.input);
    EXPECT_EQ(url->scheme(), c.scheme) << testing::PrintToString(c.input);
    EXPECT_EQ(url->href(), c.href) << testing::PrintToString(c.input);
    // The serialised form is a fixed point.
    const auto again = platform::url_parse_absolute(url->href());
    ASSERT_TRUE(again) << url->href();
    EXPECT_EQ(again->href(), url->href());
  }
}

TEST(UrlParser, DecodesMalformedUtf8AsTheEncodingStandardDoes) {
  // A byte that cannot continue the sequence ends it with one U+FFFD and is read on its own;
  // overlong forms, surrogates and values past U+10FFFF are cut at their second byte.
  constexpr char32_t bad = 0xFFFD;
  const std::vector<std::pair<std::string, std::u32string>> cases = {
      {"\xC3\xA4", U"\u00E4"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xE0\x80\x41", {bad, bad, U'A'}},
      {"\xC0\xAF", {bad, bad}},
      {"\xED\xA0\x80", {bad, bad, bad}},
      {"\xF4\x90\x80\x80", {bad, bad, bad, bad}},
      {"\xF0\x9F\x98\x41", {bad, U'A'}},
      {"\xE2\x82", {bad}},
      {"\x80\xBF", {bad, bad}},
      {"\xFF\x41", {bad, U'A'}},
  };
  for (const auto& [bytes, code_points] : cases) {
    EXPECT_EQ(platform::detail::utf8_decode(bytes), code_points) << testing::PrintToString(bytes);
  }
  // What the path receives: one encoded U+FFFD per malformed piece.
  const auto url = url_parse(
      "https://example.com/\xE0\x80"
      "A");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->pathname(), "/%EF%BF%BD%EF%BF%BDA");
}

}  // namespace
