#include "config/page_capability.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "config/permission_authority.h"
#include "config/permission_catalog.h"
#include "platform/access_authority.h"
#include "platform/opener_scope.h"

namespace {

using platform::CallOrigin;
using platform::PageSource;

constexpr const char* remote_url_pattern = "https://www.velmor.example/*";
constexpr const char* app_url = "https://www.velmor.example/app";

class PageCapabilityTest : public testing::Test {
 protected:
  void SetUp() override {
    auto capability = config::build_page_capability(remote_url_pattern);
    ASSERT_TRUE(capability) << capability.error().message;
    capability_ = *capability;
    authority_ =
        config::make_access_authority(config::build_permission_catalog(), std::move(*capability));
  }

  bool admitted(const std::string& key, const std::string& url, const std::string& window = "main",
                PageSource source = PageSource::remote) const {
    return authority_->check(key, CallOrigin{window, window, url, source}).has_value();
  }

  config::PageCapability capability_;
  std::shared_ptr<const platform::AccessAuthority> authority_;
};

struct Decision {
  const char* what;
  std::string key;
  std::string url;
  std::string window;
  bool admitted;
};

TEST_F(PageCapabilityTest, DecidesPageCallsByAddressWindowAndCommand) {
  const std::string app = app_url;
  const std::vector<Decision> table = {
      {"app page with the start query", "sync", app + "?nc=1766700000000", "main", true},
      {"app page with query and fragment", "push_info", app + "?nc=1&x=y#section", "main", true},
      {"window query of the same page", "plugin:window|inner_size", app + "?nc=1", "main", true},
      {"opener of the same page", "plugin:opener|open_url", app, "main", true},
      {"notification of the same page", "plugin:notification|notify", app, "main", true},
      {"host root, no path", "sync", "https://www.velmor.example", "main", true},
      {"host in capitals", "sync", "https://WWW.VELMOR.EXAMPLE/app", "main", true},
      {"explicit default port", "sync", "https://www.velmor.example:443/app", "main", true},
      {"other port (the pattern's empty port)", "sync", "https://www.velmor.example:8443/app",
       "main", false},
      {"user name and password (not named: any)", "sync",
       "https://user:secret@www.velmor.example/app", "main", true},
      {"window set_size", "plugin:window|set_size", app, "main", false},
      {"window close", "plugin:window|close", app, "main", false},
      {"window toggle_maximize", "plugin:window|toggle_maximize", app, "main", false},
      {"web view print", "plugin:webview|print", app, "main", false},
      {"opener open_path", "plugin:opener|open_path", app, "main", false},
      {"application command nobody granted", "quit", app, "main", false},
      {"name differing in case", "Sync", app, "main", false},
      {"plain http on the service host", "sync", "http://www.velmor.example/app", "main", false},
      {"plain http, push_info", "push_info", "http://www.velmor.example/app", "main", false},
      {"another host", "sync", "https://evil.example/app", "main", false},
      {"another name under the service's domain", "sync", "https://api.velmor.example/app", "main",
       false},
      {"the bare domain", "push_info", "https://velmor.example/app", "main", false},
      {"host beginning with the service host", "sync", "https://www.velmor.example.evil.test/app",
       "main", false},
      {"host ending with the service host", "sync", "https://evilwww.velmor.example/app", "main",
       false},
      {"host with a trailing dot", "sync", "https://www.velmor.example./app", "main", false},
      {"service host in the path of another", "sync", "https://evil.example/www.velmor.example/",
       "main", false},
      {"a file page", "sync", "file:///srv/www.velmor.example/app", "main", false},
      {"no address at all", "sync", "", "main", false},
      {"another window", "sync", app, "settings", false},
      {"window label in another case", "push_info", app, "Main", false},
      {"window label with more", "plugin:window|inner_size", app, "main2", false},
  };
  for (const Decision& d : table) {
    EXPECT_EQ(admitted(d.key, d.url, d.window), d.admitted)
        << d.what << ": " << d.key << " " << d.url << " in " << d.window;
  }
}

TEST_F(PageCapabilityTest, RefusesEveryCommandOfTheWithheldServices) {
  const auto catalog = config::build_permission_catalog();
  for (const char* service : {"store", "updater", "shell", "process"}) {
    for (const auto& [id, entry] : catalog.at(service).entries_by_id) {
      for (const auto& command : entry.commands_allowed) {
        const std::string key = std::string("plugin:") + service + "|" + command;
        EXPECT_FALSE(admitted(key, app_url)) << key;
      }
    }
  }
}

TEST_F(PageCapabilityTest, GivesLocalPagesNothing) {
  for (const auto& [key, entries] : capability_.allowed) {
    EXPECT_FALSE(admitted(key, "velmor://localhost/index.html", "main", PageSource::local)) << key;
    // Even a built-in page that reports the service's own address.
    EXPECT_FALSE(admitted(key, app_url, "main", PageSource::local)) << key;
  }
}

// The keys must be exactly what the default sets named by "core", "notification" and
// "opener", and the application's allow-push-info and allow-sync, allow in the catalogue.
std::set<std::string> keys_allowed_by_the_catalogue() {
  const auto catalog = config::build_permission_catalog();
  std::set<std::string> keys;
  const auto add_set = [&](const std::string& manifest_name, const std::string& key_group) {
    const auto& manifest = catalog.at(manifest_name);
    for (const auto& member : manifest.default_set->members) {
      for (const auto& command : manifest.entries_by_id.at(member).commands_allowed) {
        keys.insert("plugin:" + key_group + "|" + command);
      }
    }
  };
  for (const auto& member : catalog.at("core").default_set->members) {
    // "core:<group>:default"
    const auto group = member.substr(5, member.size() - 5 - std::string(":default").size());
    add_set("core:" + group, group);
  }
  add_set("notification", "notification");
  add_set("opener", "opener");
  for (const char* id : {"allow-push-info", "allow-sync"}) {
    for (const auto& command : catalog.at("__app-acl__").entries_by_id.at(id).commands_allowed) {
      keys.insert(command);
    }
  }
  return keys;
}

TEST_F(PageCapabilityTest, HoldsExactlyTheKeysThatTheDefaultSetsAllow) {
  std::set<std::string> keys;
  for (const auto& [key, entries] : capability_.allowed)
    keys.insert(key);
  EXPECT_EQ(keys, keys_allowed_by_the_catalogue());
  EXPECT_EQ(capability_.allowed.size(), 113u);
  EXPECT_TRUE(capability_.allowed.contains("plugin:webview|internal_toggle_devtools"));
  EXPECT_TRUE(capability_.allowed.contains("plugin:window|internal_toggle_maximize"));
  // Byte order puts the bare application commands after every "plugin:" key.
  ASSERT_GE(capability_.allowed.size(), 2u);
  EXPECT_EQ(std::next(capability_.allowed.rbegin())->first, "push_info");
  EXPECT_EQ(capability_.allowed.rbegin()->first, "sync");
  EXPECT_EQ(capability_.allowed.begin()->first, "plugin:app|bundle_type");
}

TEST_F(PageCapabilityTest, EveryEntryIsTheRemoteMainWindowGrant) {
  for (const auto& [key, entries] : capability_.allowed) {
    ASSERT_EQ(entries.size(), 1u) << key;
    const auto& entry = entries.front();
    const auto* remote = std::get_if<platform::RemotePages>(&entry.context);
    ASSERT_NE(remote, nullptr) << key;
    EXPECT_EQ(remote->source, remote_url_pattern);
    ASSERT_EQ(entry.windows.size(), 1u);
    EXPECT_EQ(entry.windows.front().source(), "main");
    EXPECT_TRUE(entry.webviews.empty());
    EXPECT_FALSE(entry.scope_id);
  }
  EXPECT_TRUE(capability_.denied.empty());
  EXPECT_TRUE(capability_.command_scopes.empty());
  EXPECT_TRUE(capability_.has_app_manifest);
  ASSERT_EQ(capability_.service_scopes.size(), 1u);
  const auto& opener = capability_.service_scopes.at("opener");
  const std::vector<platform::Json> urls = {
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(opener.allowed, urls);
  EXPECT_TRUE(opener.denied.empty());
}

TEST_F(PageCapabilityTest, OpenerCallsCarryTheUrlScope) {
  const auto admission =
      authority_->check("plugin:opener|open_url", CallOrigin{"main", "main", app_url});
  ASSERT_TRUE(admission);
  EXPECT_TRUE(platform::opener_scope_admits(admission->scopes, "mailto:help@velmor.example"));
  EXPECT_TRUE(platform::opener_scope_admits(admission->scopes, "tel:+8215880000"));
  EXPECT_TRUE(platform::opener_scope_admits(admission->scopes, "http://example.com/"));
  EXPECT_TRUE(platform::opener_scope_admits(admission->scopes, "https://example.com/"));
  EXPECT_FALSE(platform::opener_scope_admits(admission->scopes, "file:///etc/hosts"));
  // Commands of other services carry no opener scope.
  const auto sync = authority_->check("sync", CallOrigin{"main", "main", app_url});
  ASSERT_TRUE(sync);
  EXPECT_TRUE(sync->scopes.empty());
}

TEST(PageCapability, ServiceHostComesFromTheCaller) {
  const auto capability =
      config::build_page_capability(std::string("https://") + "client.test.example" + "/*");
  ASSERT_TRUE(capability);
  const platform::AccessAuthority authority(*capability);
  EXPECT_TRUE(
      authority.check("sync", CallOrigin{"main", "main", "https://client.test.example/app"}));
  EXPECT_FALSE(authority.check("sync", CallOrigin{"main", "main", app_url}));
  EXPECT_FALSE(config::build_page_capability("https://exa mple.com/*"));
}

}  // namespace
