#include "config/permission_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/permission_catalog_description.h"
#include "config/permission_opener_urls.h"

namespace {

using config::PermissionCatalog;

std::vector<std::string> entry_ids(const config::PermissionManifest& manifest) {
  std::vector<std::string> ids;
  for (const auto& [id, entry] : manifest.entries_by_id)
    ids.push_back(id);
  return ids;
}

// Index of an entry in key order, for "directly before" checks.
std::ptrdiff_t position(const std::vector<std::string>& ids, const std::string& id) {
  const auto found = std::find(ids.begin(), ids.end(), id);
  EXPECT_NE(found, ids.end()) << id;
  return found - ids.begin();
}

class PermissionCatalogTest : public testing::Test {
 protected:
  const PermissionCatalog catalog_ = config::build_permission_catalog();
};

TEST_F(PermissionCatalogTest, ManifestsAndEntryCountsInKeyOrder) {
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {"__app-acl__", 4}, {"core", 0},          {"core:app", 32},     {"core:event", 8},
      {"core:image", 10}, {"core:menu", 44},    {"core:path", 16},    {"core:resources", 2},
      {"core:tray", 24},  {"core:webview", 36}, {"core:window", 158}, {"notification", 34},
      {"opener", 7},      {"process", 4},       {"shell", 10},        {"store", 28},
      {"updater", 8},
  };
  std::vector<std::pair<std::string, std::size_t>> got;
  std::size_t total = 0;
  for (const auto& [name, manifest] : catalog_) {
    got.emplace_back(name, manifest.entries_by_id.size());
    total += manifest.entries_by_id.size();
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(total, 425u);
}

TEST_F(PermissionCatalogTest, DefaultSetsKeepTheirStoredOrder) {
  struct Expected {
    const char* manifest;
    std::size_t members;
    const char* first;
    const char* last;
  };
  const std::vector<Expected> table = {
      {"core", 9, "core:path:default", "core:tray:default"},
      {"core:app", 8, "allow-version", "allow-supports-multiple-windows"},
      {"core:event", 4, "allow-listen", "allow-emit-to"},
      {"core:image", 5, "allow-new", "allow-size"},
      {"core:menu", 22, "allow-new", "allow-set-icon"},
      {"core:path", 8, "allow-resolve-directory", "allow-is-absolute"},
      {"core:resources", 1, "allow-close", "allow-close"},
      {"core:tray", 12, "allow-new", "allow-set-show-menu-on-left-click"},
      {"core:webview", 4, "allow-get-all-webviews", "allow-internal-toggle-devtools"},
      {"core:window", 28, "allow-get-all-windows", "allow-internal-toggle-maximize"},
      {"notification", 17, "allow-is-permission-granted", "allow-permission-state"},
      {"opener", 3, "allow-open-url", "allow-default-urls"},
      {"process", 2, "allow-exit", "allow-restart"},
      {"shell", 1, "allow-open", "allow-open"},
      {"store", 14, "allow-load", "allow-save"},
      {"updater", 4, "allow-check", "allow-download-and-install"},
  };
  EXPECT_FALSE(catalog_.at("__app-acl__").default_set);
  for (const auto& e : table) {
    const auto& manifest = catalog_.at(e.manifest);
    ASSERT_TRUE(manifest.default_set) << e.manifest;
    const auto& set = *manifest.default_set;
    EXPECT_EQ(set.id, "default");
    EXPECT_EQ(set.description, "");
    ASSERT_EQ(set.members.size(), e.members) << e.manifest;
    EXPECT_EQ(set.members.front(), e.first) << e.manifest;
    EXPECT_EQ(set.members.back(), e.last) << e.manifest;
    EXPECT_TRUE(manifest.named_sets.empty()) << e.manifest;
    EXPECT_FALSE(manifest.global_scope_description) << e.manifest;
    // Every member but those of "core" names an allow entry of its own manifest.
    if (std::string(e.manifest) != "core") {
      for (const auto& member : set.members) {
        EXPECT_TRUE(manifest.entries_by_id.contains(member)) << e.manifest << " " << member;
        EXPECT_TRUE(member.starts_with("allow-")) << member;
      }
    }
  }
  const auto& core = *catalog_.at("core").default_set;
  EXPECT_EQ(core.members, (std::vector<std::string>{
                              "core:path:default", "core:event:default", "core:window:default",
                              "core:webview:default", "core:app:default", "core:image:default",
                              "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(catalog_.at("core:app").default_set->members[2],
            "allow-" + std::string("toolkit-version"));
}

TEST_F(PermissionCatalogTest, ProperPrefixesAndHyphensSortFirst) {
  struct Pair {
    const char* manifest;
    const char* before;
    const char* after;
  };
  const std::vector<Pair> directly_before = {
      {"core:path", "allow-resolve", "allow-resolve-directory"},
      {"core:path", "deny-resolve", "deny-resolve-directory"},
      {"core:path", "allow-resolve-directory", "deny-basename"},
      {"core:window", "allow-set-focus", "allow-set-focusable"},
      {"core:window", "allow-set-fullscreen", "allow-set-fullscreen-on-monitor"},
      {"core:window", "allow-set-size", "allow-set-size-constraints"},
      {"core:window", "allow-set-title", "allow-set-title-bar-style"},
      {"core:window", "allow-set-max-size", "allow-set-maximizable"},
      {"core:window", "allow-set-min-size", "allow-set-minimizable"},
      {"core:window", "allow-unminimize", "deny-activity-name"},
      {"store", "allow-get", "allow-get-store"},
      {"opener", "allow-default-urls", "allow-open-path"},
  };
  for (const auto& p : directly_before) {
    const auto ids = entry_ids(catalog_.at(p.manifest));
    EXPECT_EQ(position(ids, p.after), position(ids, p.before) + 1)
        << p.manifest << ": " << p.before << " then " << p.after;
  }
  EXPECT_EQ(entry_ids(catalog_.at("core:image")),
            (std::vector<std::string>{"allow-from-bytes", "allow-from-path", "allow-new",
                                      "allow-rgba", "allow-size", "deny-from-bytes",
                                      "deny-from-path", "deny-new", "deny-rgba", "deny-size"}));
  EXPECT_EQ(
      entry_ids(catalog_.at("__app-acl__")),
      (std::vector<std::string>{"allow-push-info", "allow-sync", "deny-push-info", "deny-sync"}));
  const auto window = entry_ids(catalog_.at("core:window"));
  EXPECT_EQ(window.front(), "allow-activity-name");
  EXPECT_EQ(window.back(), "deny-unminimize");
  EXPECT_EQ(catalog_.rbegin()->first, "updater");
}

TEST_F(PermissionCatalogTest, EntriesFollowTheAllowDenyRule) {
  for (const auto& [name, manifest] : catalog_) {
    for (const auto& [id, entry] : manifest.entries_by_id) {
      EXPECT_EQ(entry.id, id);
      EXPECT_FALSE(entry.description) << id;
      EXPECT_FALSE(entry.platform_tags) << id;
      if (id == "allow-default-urls")
        continue;
      EXPECT_FALSE(entry.scope_allowed) << name << " " << id;
      EXPECT_FALSE(entry.scope_denied) << name << " " << id;
      const bool allow = id.starts_with("allow-");
      const auto& named = allow ? entry.commands_allowed : entry.commands_denied;
      const auto& other = allow ? entry.commands_denied : entry.commands_allowed;
      ASSERT_EQ(named.size(), 1u) << id;
      EXPECT_TRUE(other.empty()) << id;
      std::string hyphenated = named.front();
      std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
      EXPECT_EQ(id, (allow ? "allow-" : "deny-") + hyphenated);
    }
  }
  const auto& tray = catalog_.at("core:tray").entries_by_id.at("allow-set-show-menu-on-left-click");
  EXPECT_EQ(tray.commands_allowed, std::vector<std::string>{"set_show_menu_on_left_click"});
  const auto& theme = catalog_.at("core:app").entries_by_id.at("deny-set-app-theme");
  EXPECT_EQ(theme.commands_denied, std::vector<std::string>{"set_app_theme"});
  EXPECT_TRUE(theme.commands_allowed.empty());
  const auto& open_path = catalog_.at("opener").entries_by_id.at("allow-open-path");
  EXPECT_EQ(open_path.commands_allowed, std::vector<std::string>{"open_path"});
}

TEST_F(PermissionCatalogTest, DefaultUrlsEntryFieldByField) {
  const auto& entry = catalog_.at("opener").entries_by_id.at("allow-default-urls");
  EXPECT_EQ(entry.id, "allow-default-urls");
  EXPECT_FALSE(entry.description);
  // Present and empty, not absent.
  EXPECT_TRUE(entry.commands_allowed.empty());
  EXPECT_TRUE(entry.commands_denied.empty());
  ASSERT_TRUE(entry.scope_allowed);
  const std::vector<platform::Json> urls = {
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(*entry.scope_allowed, urls);
  EXPECT_FALSE(entry.scope_denied);
  EXPECT_FALSE(entry.platform_tags);
  EXPECT_EQ(entry_ids(catalog_.at("opener")).front(), "allow-default-urls");
}

}  // namespace
