#include "url_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
      {"https://bücher.example/", "", "!"},  // no IDNA tables: refused, never mis-read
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
