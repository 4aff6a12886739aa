#include "platform/url_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/page_context.h"

namespace {

using platform::UrlPattern;

struct MatchCase {
  std::string pattern;
  std::string base;
  std::string input;
  bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* out) {
  *out << c.pattern << " [" << c.base << "] " << c.input;
}

class UrlPatternMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(UrlPatternMatch, TestsAsTheStandardDoes) {
  const MatchCase& c = GetParam();
  const auto pattern = UrlPattern::parse(c.pattern, c.base);
  ASSERT_TRUE(pattern) << pattern.error().message;
  EXPECT_EQ(pattern->test(c.input), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    ConstructorStrings, UrlPatternMatch,
    testing::Values(
        // Named groups take one path segment.
        MatchCase{"https://example.com/books/:id", "", "https://example.com/books/123", true},
        MatchCase{"https://example.com/books/:id", "", "https://example.com/books", false},
        MatchCase{"https://example.com/books/:id", "", "https://example.com/books/1/2", false},
        MatchCase{"https://example.com/books/:id", "", "http://example.com/books/123", false},
        // A wildcard takes the rest, slashes included, and may be empty.
        MatchCase{"https://example.com/:category/*", "", "https://example.com/a/b/c", true},
        MatchCase{"https://example.com/:category/*", "", "https://example.com/blog/", true},
        MatchCase{"https://example.com/:category/*", "", "https://example.com/", false},
        // Optional groups in protocol and hostname.
        MatchCase{"http{s}?://{*.}?example.com/:product/:endpoint", "",
                  "https://sub.example.com/foo/bar", true},
        MatchCase{"http{s}?://{*.}?example.com/:product/:endpoint", "",
                  "http://example.com/foo/bar", true},
        MatchCase{"http{s}?://{*.}?example.com/:product/:endpoint", "",
                  "https://example.org/foo/bar", false},
        MatchCase{"https://{sub.}?example.com/foo", "", "https://example.com/foo", true},
        MatchCase{"https://{sub.}?example.com/foo", "", "https://sub.example.com/foo", true},
        MatchCase{"https://{sub.}?example.com/foo", "", "https://other.example.com/foo", false},
        // Wildcards and named groups in protocol and hostname.
        MatchCase{"*://example.com/*", "", "wss://example.com/x", true},
        MatchCase{"*://example.com/*", "", "https://example.org/x", false},
        MatchCase{"https://*.example.com/*", "", "https://a.b.example.com/", true},
        MatchCase{"https://*.example.com/*", "", "https://example.com/", false},
        MatchCase{"https://:sub.example.com/*", "", "https://a.example.com/", true},
        MatchCase{"https://:sub.example.com/*", "", "https://a.b.example.com/", false},
        // A string that ends after the port leaves the path a wildcard.
        MatchCase{"https://example.com:8080", "", "https://example.com:8080/any/where", true},
        // Regular-expression groups.
        MatchCase{"https://example.com/(\\d+)", "", "https://example.com/123", true},
        MatchCase{"https://example.com/(\\d+)", "", "https://example.com/abc", false},
        MatchCase{"https://example.com/:id(\\d+)", "", "https://example.com/7", true},
        MatchCase{"https://example.com/(foo|bar)", "", "https://example.com/bar", true},
        MatchCase{"https://example.com/(foo|bar)", "", "https://example.com/baz", false},
        // Modifiers on named groups: '?' after a group is its modifier, not a query.
        MatchCase{"https://example.com/foo/:bar?", "", "https://example.com/foo", true},
        MatchCase{"https://example.com/foo/:bar?", "", "https://example.com/foo/", false},
        MatchCase{"https://example.com/foo/:bar?", "", "https://example.com/foo/x", true},
        MatchCase{"https://example.com/foo/:bar?", "", "https://example.com/foo/x/y", false},
        MatchCase{"https://example.com/foo/:bar+", "", "https://example.com/foo/a/b", true},
        MatchCase{"https://example.com/foo/:bar+", "", "https://example.com/foo", false},
        MatchCase{"https://example.com/foo/:bar*", "", "https://example.com/foo", true},
        MatchCase{"https://example.com/foo/:bar*", "", "https://example.com/foo/a/b", true},
        // Every component spelled out; an absent one is "*" only where the string ends
        // before it.
        MatchCase{"https://example.com:8080/foo?bar#baz", "",
                  "https://example.com:8080/foo?bar#baz", true},
        MatchCase{"https://example.com:8080/foo?bar#baz", "", "https://example.com:8080/foo?bar",
                  false},
        MatchCase{"https://example.com:8080/foo?bar#baz", "", "https://example.com/foo?bar#baz",
                  false},
        MatchCase{"https://example.com?foo", "", "https://example.com/?foo", true},
        MatchCase{"https://example.com?foo", "", "https://example.com/x?foo", false},
        MatchCase{"https://example.com#foo", "", "https://example.com/#foo", true},
        MatchCase{"https://example.com#foo", "", "https://example.com/?q#foo", false},
        MatchCase{"https://example.com/*", "", "https://example.com/a?q=1#f", true},
        // A string naming a host gives an empty port: only the default port matches.
        MatchCase{"https://example.com/*", "", "https://example.com:443/", true},
        MatchCase{"https://example.com/*", "", "https://example.com:8443/", false},
        // User name and password are not named, so they are wildcards.
        MatchCase{"https://example.com/*", "", "https://user:pass@example.com/", true},
        // Non-special and file schemes.
        // An escaped ':' still ends the protocol; a bare one would open a named group.
        MatchCase{"data\\:foobar", "", "data:foobar", true},
        MatchCase{"data\\:foobar", "", "data:foobaz", false},
        MatchCase{"mailto:*", "", "mailto:someone@example.com", true},
        MatchCase{"mailto:*", "", "tel:+100", false},
        MatchCase{"foo://bar/baz", "", "foo://bar/baz", true},
        MatchCase{"foo://bar/baz", "", "foo://BAR/baz", false},
        MatchCase{"file:///foo/bar", "", "file:///foo/bar", true},
        MatchCase{"file:///foo/bar", "", "file://host/foo/bar", false},
        // IPv6 hosts.
        // IPv6 hosts; their colons are escaped so as not to open named groups.
        MatchCase{"https://[\\:\\:1]:8080/", "", "https://[0:0::1]:8080/", true},
        MatchCase{"https://[2001\\:db8\\:\\:1]/*", "", "https://[2001:DB8:0:0:0:0:0:1]/x", true},
        MatchCase{"https://[2001\\:db8\\:\\:1]/*", "", "https://[2001:db8::2]/x", false},
        // Relative patterns take what they leave out from the base URL.
        MatchCase{"/foo/:bar", "https://example.com", "https://example.com/foo/x", true},
        MatchCase{"/foo/:bar", "https://example.com", "https://other.com/foo/x", false},
        MatchCase{"bar/:baz", "https://example.com/foo/", "https://example.com/foo/bar/1", true},
        // Inputs are read as URLs: host case, default port, dot segments, encoding.
        MatchCase{"https://example.com/foo/bar", "", "https://EXAMPLE.com/foo/./baz/../bar", true},
        MatchCase{"https://example.com/foo/bar", "", "https://example.com/foo/%62ar", false},
        MatchCase{"https://example.com/café", "", "https://example.com/caf%C3%A9", true},
        MatchCase{"https://example.com/foo bar", "", "https://example.com/foo bar", true},
        MatchCase{"https://example.com/app?q=a b", "", "https://example.com/app?q=a%20b", true},
        // '?' right after a wildcard is its modifier, so "q" ends the path and the query
        // stays a wildcard.
        MatchCase{"https://example.com/*?q", "", "https://example.com/aq?z", true},
        MatchCase{"https://example.com/*?q", "", "https://example.com/a?q", false},
        // International hosts are compared in their "xn--" form, whichever form the pattern
        // and the address are written in.
        MatchCase{"https://*.한국/*", "", "https://xn--hq1bm8jm9l.xn--3e0b707e/x", true},
        MatchCase{"https://xn--hq1bm8jm9l.xn--3e0b707e/*", "", "https://도메인.한국/", true},
        MatchCase{"https://도메인.한국/*", "", "https://ＤＯＭＡＩＮ.한국/", false},
        MatchCase{"https://*.한국/*", "", "https://a.b.c.xn--pokxncvks/", false},
        // Inputs that are not valid URLs match nothing.
        MatchCase{"https://*/*", "", "not a url", false},
        MatchCase{"https://*/*", "", "https://exa mple.com/", false},
        MatchCase{"https://*/*", "", "https://example.com:99999/", false},
        MatchCase{"https://*/*", "", "https:///", false}));

struct GetterCase {
  std::string pattern;
  std::vector<std::string> components;  // protocol .. hash
};

std::vector<std::string> components_of(const UrlPattern& p) {
  return {p.protocol(), p.username(), p.password(), p.hostname(),
          p.port(),     p.pathname(), p.search(),   p.hash()};
}

TEST(UrlPattern, ComponentsReadBackAsTheStandardWritesThem) {
  const std::vector<GetterCase> cases = {
      {"https://example.com/books/:id",
       {"https", "*", "*", "example.com", "", "/books/:id", "*", "*"}},
      {"https://example.com:8080/foo?bar#baz",
       {"https", "*", "*", "example.com", "8080", "/foo", "bar", "baz"}},
      {"http{s}?://{*.}?example.com/*",
       {"http{s}?", "*", "*", "{*.}?example.com", "", "/*", "*", "*"}},
      {"https://EXAMPLE.com:443/a/../b", {"https", "*", "*", "example.com", "", "/b", "*", "*"}},
      {"https://example.com#foo", {"https", "*", "*", "example.com", "", "/", "", "foo"}},
      {"https://도메인.한국/*",
       {"https", "*", "*", "xn--hq1bm8jm9l.xn--3e0b707e", "", "/*", "*", "*"}},
      // Fixed text is read as the URL parser reads it, which drops tabs and newlines.
      {"https://exa\nmple.com:8\t0/a\tb?c\td#e\rf",
       {"https", "*", "*", "example.com", "80", "/ab", "cd", "ef"}},
  };
  for (const auto& c : cases) {
    const auto p = UrlPattern::parse(c.pattern);
    ASSERT_TRUE(p) << c.pattern << ": " << p.error().message;
    EXPECT_EQ(components_of(*p), c.components) << c.pattern;
  }
}

TEST(UrlPattern, MalformedPatternsDoNotParse) {
  for (const char* pattern : {
           "https://{sub.}?example{.com/",  // group never closed
           "https://example.com/:id(",      // regexp never closed
           "https://example.com/(?foo)",    // regexp opening with '?'
           "https://example.com/(a(b))",    // nested capturing group
           "https://example.com/:id/:id",   // duplicate name
           "https://example.com/:",         // name missing
           "https://example.com/(\\d+",     // regexp never closed
           "https://example.com/([)",       // regexp that does not compile
           "https://ex ample.com/",         // space in the host
           "https://exa[mple.com/",         // forbidden host character
           "https://xn--pokxncvks/",        // invalid Punycode
           "https://exa\\\\mple.com/",      // a backslash would end the host
           "https://example.com:99999/",    // port out of range
           "https://example.com:80a/",      // port that is not a number
           "ht%tp://example.com/",          // protocol that is not a scheme
           "data:foobar",                   // ':foobar' is a named group: relative
           "/foo/:bar",                     // relative, and no base URL
           "https://example.com/\\",        // escape at the end
       }) {
    const auto parsed = UrlPattern::parse(pattern);
    EXPECT_FALSE(parsed) << pattern << " parsed as "
                         << (parsed ? parsed->hostname() + " " + parsed->pathname() : "");
  }
  EXPECT_FALSE(UrlPattern::parse("/foo", "not a url"));
}

TEST(UrlPattern, LongAddressesAreMatchedWithoutExhaustingTheStack) {
  const auto pattern = UrlPattern::parse("https://example.com/*");
  ASSERT_TRUE(pattern);
  const std::string long_fragment(2'000'000, 'a');
  EXPECT_TRUE(pattern->test("https://example.com/app#" + long_fragment));
  EXPECT_TRUE(pattern->test("https://example.com/" + std::string(200'000, 'b')));
}

TEST(UrlPattern, OnlyASchemesOwnDefaultPortIsDropped) {
  platform::UrlPatternInit https;
  https.protocol = "https";
  https.port = "443";
  EXPECT_EQ(UrlPattern::create(https)->port(), "");
  https.port = "80";
  EXPECT_EQ(UrlPattern::create(https)->port(), "80");
  // Only the default port as the scheme writes it: "0443" is the port 443 spelled out.
  https.port = "0443";
  const auto spelled_out = UrlPattern::create(https);
  ASSERT_TRUE(spelled_out);
  EXPECT_EQ(spelled_out->port(), "443");
  EXPECT_FALSE(spelled_out->test("https://example.com/"));
  platform::UrlPatternInit file;
  file.protocol = "file";
  EXPECT_EQ(UrlPattern::create(file)->port(), "*");
}

TEST(UrlPattern, AnOpaquePathEndsWhereItsQueryOrFragmentWouldBegin) {
  platform::UrlPatternInit init;
  init.protocol = "data";
  for (const char* pathname : {"text\\?x", "text\\#x"}) {
    init.pathname = pathname;
    const auto pattern = UrlPattern::create(init);
    ASSERT_TRUE(pattern) << pathname;
    EXPECT_EQ(pattern->pathname(), "text") << pathname;
    EXPECT_TRUE(pattern->test("data:text")) << pathname;
  }
}

TEST(UrlPattern, IgnoreCaseAppliesToPathQueryAndFragment) {
  struct Case {
    platform::UrlPatternInit init;
    const char* input;
    bool ignoring_case;  // whether the pattern matches when case is ignored
  };
  const auto with = [](auto field, const char* value) {
    platform::UrlPatternInit init;
    init.*field = value;
    return init;
  };
  using Init = platform::UrlPatternInit;
  const std::vector<Case> cases = {
      {with(&Init::pathname, "/Foo"), "https://example.com/foo", true},
      {with(&Init::search, "Q=A"), "https://example.com/?q=a", true},
      {with(&Init::hash, "Top"), "https://example.com/#top", true},
      // User name and password are compared as written.
      {with(&Init::username, "Ann"), "https://ann@example.com/", false},
      {with(&Init::password, "Pw"), "https://u:pw@example.com/", false},
  };
  for (const auto& c : cases) {
    const auto sensitive = UrlPattern::create(c.init);
    const auto insensitive = UrlPattern::create(c.init, platform::IgnoreCase::yes);
    ASSERT_TRUE(sensitive && insensitive) << c.input;
    EXPECT_FALSE(sensitive->test(c.input)) << c.input;
    EXPECT_EQ(insensitive->test(c.input), c.ignoring_case) << c.input;
  }
}

}  // namespace

namespace {

TEST(UrlPatternParse, MissingOrEmptyQueryFragmentAndRootPathMeanAny) {
  struct Case {
    const char* pattern;
    const char* input;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"https://example.com", "https://example.com/any/path?q=1#f", true},
      {"https://example.com/", "https://example.com/any/path?q=1#f", true},
      {"https://example.com/app", "https://example.com/app?q=1#f", true},
      {"https://example.com/app", "https://example.com/app/more", false},
      {"https://example.com/app?", "https://example.com/app?q=1", true},
      {"https://example.com/app?a=1", "https://example.com/app?a=1#f", true},
      {"https://example.com/app?a=1", "https://example.com/app?a=2", false},
      {"https://example.com/*", "https://example.com/", true},
      {"https://example.com/*", "https://example.com:8080/", false},
  };
  for (const auto& c : cases) {
    const auto pages = platform::url_pattern_parse(c.pattern);
    ASSERT_TRUE(pages) << c.pattern;
    EXPECT_EQ(pages->source, c.pattern);
    EXPECT_EQ(pages->pattern->test(c.input), c.matches) << c.pattern << " ~ " << c.input;
  }
  // Port, user name and password keep the standard's defaults for a constructor string that
  // names a host: the empty port (the default port only) and wildcards.
  const std::vector<GetterCase> components = {
      {"https://www.velmor.example/*",
       {"https", "*", "*", "www.velmor.example", "", "/*", "*", "*"}},
      {"https://example.com", {"https", "*", "*", "example.com", "", "*", "*", "*"}},
      {"https://example.com/?#", {"https", "*", "*", "example.com", "", "*", "*", "*"}},
      {"https://example.com:8443/app?a=1#top",
       {"https", "*", "*", "example.com", "8443", "/app", "a=1", "top"}},
  };
  for (const auto& c : components) {
    const auto pages = platform::url_pattern_parse(c.pattern);
    ASSERT_TRUE(pages) << c.pattern;
    EXPECT_EQ(components_of(*pages->pattern), c.components) << c.pattern;
  }
  // Without the shell's defaults the standard's own reading keeps "/" a fixed path.
  EXPECT_FALSE(UrlPattern::parse("https://example.com/")->test("https://example.com/x"));
  EXPECT_FALSE(platform::url_pattern_parse("https://example.com:99999/"));
}

}  // namespace
