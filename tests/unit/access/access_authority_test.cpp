#include "platform/access_authority.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::AccessAuthority;
using platform::CallOrigin;
using platform::GlobPattern;
using platform::PageSource;
using platform::ResolvedCommand;
using platform::ResolvedGrant;

GlobPattern glob(const char* text) {
  return *platform::glob_compile(text);
}

ResolvedCommand remote(const char* pattern, std::vector<GlobPattern> windows,
                       std::vector<GlobPattern> webviews = {},
                       std::optional<std::uint64_t> scope_id = std::nullopt) {
  return ResolvedCommand{*platform::url_pattern_parse(pattern), std::move(windows),
                         std::move(webviews), scope_id};
}

constexpr const char* page = "https://app.example/x";

TEST(AccessAuthority, DenialWinsOnlyWhereItMatches) {
  ResolvedGrant grant;
  grant.has_app_manifest = true;
  grant.allowed["plugin:window|title"].push_back(remote("https://app.example/*", {glob("*")}));
  grant.denied["plugin:window|title"].push_back(remote("https://app.example/*", {glob("popup")}));
  const AccessAuthority authority(std::move(grant));
  EXPECT_TRUE(authority.check("plugin:window|title", CallOrigin{"main", "main", page}));
  EXPECT_FALSE(authority.check("plugin:window|title", CallOrigin{"popup", "popup", page}));
  EXPECT_FALSE(authority.check("plugin:window|other", CallOrigin{"main", "main", page}));
}

TEST(AccessAuthority, WebViewPatternsAdmitBesideWindowPatterns) {
  ResolvedGrant grant;
  grant.has_app_manifest = true;
  grant.allowed["sync"].push_back(remote("https://app.example/*", {glob("main")}, {glob("side")}));
  const AccessAuthority authority(std::move(grant));
  EXPECT_TRUE(authority.check("sync", CallOrigin{"other", "side", page}));
  EXPECT_TRUE(authority.check("sync", CallOrigin{"main", "other", page}));
  EXPECT_FALSE(authority.check("sync", CallOrigin{"other", "other", page}));
}

TEST(AccessAuthority, LocalEntriesAreForBuiltInPagesOnly) {
  ResolvedGrant grant;
  grant.has_app_manifest = true;
  grant.allowed["sync"].push_back(
      ResolvedCommand{platform::LocalPages{}, {glob("main")}, {}, std::nullopt});
  const AccessAuthority authority(std::move(grant));
  EXPECT_TRUE(
      authority.check("sync", CallOrigin{"main", "main", "app://index.html", PageSource::local}));
  EXPECT_FALSE(authority.check("sync", CallOrigin{"main", "main", page, PageSource::remote}));
}

TEST(AccessAuthority, AdmissionCarriesEntryScopesThenTheServiceScope) {
  ResolvedGrant grant;
  grant.has_app_manifest = true;
  grant.allowed["plugin:opener|open_url"].push_back(
      remote("https://app.example/*", {glob("main")}, {}, 7));
  grant.allowed["plugin:opener|open_url"].push_back(
      remote("https://other.example/*", {glob("main")}, {}, 8));
  grant.command_scopes[7] = platform::Scope{{platform::Json{{"url", "https://a/*"}}}, {}};
  grant.command_scopes[8] = platform::Scope{{platform::Json{{"url", "https://b/*"}}}, {}};
  grant.service_scopes["opener"] = platform::Scope{{platform::Json{{"url", "tel:*"}}}, {}};
  const AccessAuthority authority(std::move(grant));
  const auto admission =
      authority.check("plugin:opener|open_url", CallOrigin{"main", "main", page});
  ASSERT_TRUE(admission);
  // Only the entry that matched contributes its scope.
  ASSERT_EQ(admission->scopes.size(), 2u);
  EXPECT_EQ(admission->scopes[0].allowed.front()["url"], "https://a/*");
  EXPECT_EQ(admission->scopes[1].allowed.front()["url"], "tel:*");
}

TEST(AccessAuthority, ApplicationCommandsGoUncheckedOnlyWithoutAnAppManifest) {
  ResolvedGrant open_grant;
  open_grant.has_app_manifest = false;
  const AccessAuthority unchecked(std::move(open_grant));
  EXPECT_TRUE(unchecked.check("sync", CallOrigin{"any", "any", "https://anywhere.example/"}));
  // Every "plugin:" key goes to a service, so none of them passes unchecked, well formed or
  // not.
  for (const char* key : {"plugin:window|title", "plugin:window", "plugin:", "plugin:|x"}) {
    EXPECT_FALSE(unchecked.check(key, CallOrigin{"main", "main", page})) << key;
  }

  ResolvedGrant closed_grant;
  closed_grant.has_app_manifest = true;
  const AccessAuthority checked(std::move(closed_grant));
  EXPECT_FALSE(checked.check("sync", CallOrigin{"main", "main", page}));
}

}  // namespace
