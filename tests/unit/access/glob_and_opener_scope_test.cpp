#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/permission_opener_urls.h"
#include "platform/glob_pattern.h"
#include "platform/opener_scope.h"

namespace {

TEST(GlobPattern, MatchesWholeLabels) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  // A ']' right after the opening '[' (or "[!") is a member, not the end of the set.
  const std::vector<Case> cases = {
      {"main", "main", true},     {"main", "Main", false},    {"main", "main2", false},
      {"main", "mai", false},     {"main", "", false},        {"*", "", true},
      {"win-*", "win-a/b", true}, {"win-*", "win", false},    {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false}, {"?ain", "main", true},     {"?ain", "ain", false},
      {"[mn]ain", "nain", true},  {"[!m]ain", "main", false}, {"[a-c]x", "bx", true},
      {"한*", "한글", true},      {"?", "글", true},          {"[]a]", "]", true},
      {"[!]a]", "b", true},       {"[!]a]", "]", false},
  };
  for (const auto& c : cases) {
    const auto glob = platform::glob_compile(c.pattern);
    ASSERT_TRUE(glob) << c.pattern;
    EXPECT_EQ(glob->matches(c.text), c.matches) << c.pattern << " ~ " << c.text;
  }
  EXPECT_FALSE(platform::glob_compile("[abc"));
  EXPECT_FALSE(platform::glob_compile("[]"));
  EXPECT_FALSE(platform::glob_compile("[!]"));
  EXPECT_FALSE(platform::glob_compile("[z-a]"));
}

TEST(OpenerScope, AdmitsMailPhoneAndWebAddressesOnly) {
  const std::vector<platform::Scope> scopes = {{config::opener_default_url_values(), {}}};
  for (const char* url : {"mailto:someone@example.com", "tel:+82-2-000-0000", "http://example.com/",
                          "https://www.velmor.example/a?b#c"}) {
    EXPECT_TRUE(platform::opener_scope_admits(scopes, url)) << url;
  }
  for (const char* url : {"file:///etc/passwd", "file://host/share", "javascript:alert(1)",
                          "ftp://example.com/", "mailto", "https:/x", "HTTPS://example.com/", ""}) {
    EXPECT_FALSE(platform::opener_scope_admits(scopes, url)) << url;
  }
}

TEST(OpenerScope, DeniedValuesWinAndNoScopeAdmitsNothing) {
  platform::Scope scope{config::opener_default_url_values(), {}};
  scope.denied.push_back(platform::Json{{"url", "https://blocked.example/*"}});
  EXPECT_FALSE(platform::opener_scope_admits({scope}, "https://blocked.example/x"));
  EXPECT_TRUE(platform::opener_scope_admits({scope}, "https://open.example/x"));
  EXPECT_FALSE(platform::opener_scope_admits({}, "https://open.example/x"));
  // Values of another shape say nothing about addresses.
  const platform::Scope odd{{platform::Json("https://*"), platform::Json{{"url", 1}}}, {}};
  EXPECT_FALSE(platform::opener_scope_admits({odd}, "https://open.example/x"));
}

}  // namespace
