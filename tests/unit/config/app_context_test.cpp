/*
 * Builds the application context from the built-in assets before each test and compares its parts
 * with fixed expectations: addresses, identity, updater settings, page settings, call permissions,
 * packaging and the view handed to the shell. Each test gets its own context, so no test sees
 * another's changes. An optional or pointer is asserted to hold something before it is
 * dereferenced, so a missing part fails one test instead of crashing the run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/build_app_context.h"
#include "config/product.h"
#include "config/service_urls.h"
#include "config/shell_context.h"

namespace {

class AppContextTest : public testing::Test {
 protected:
  void SetUp() override {
    auto built = config::build_app_context(config::builtin_assets());
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
    // default-constructed context.
    ASSERT_TRUE(built.has_value()) << built.error().message;
    context = std::move(*built);
  }
  config::AppContext context;
};

TEST_F(AppContextTest, ServiceAddressesLieOnTheServiceHostOverHttps) {
  // The expected addresses are put together from SERVICE_HOST, so an address left on another host,
  // or moved to plain http, fails here.
  const std::string origin = "https://" + std::string(config::SERVICE_HOST);
  EXPECT_EQ(config::APP_URL, origin + "/app");
  EXPECT_EQ(config::PUSH_URL, origin + "/pc_push.php");
  EXPECT_EQ(config::UPDATE_MANIFEST_URL, origin + "/pub/latest.json");
  EXPECT_EQ(config::REMOTE_URL_PATTERN, origin + "/*");
}

TEST_F(AppContextTest, IdentityNamesTheProductAndItsVersion) {
  const auto& identity = context.config.identity;
  EXPECT_EQ(identity.product_name, "누리온빛");
  EXPECT_EQ(identity.main_binary_name, "누리온빛");
  EXPECT_EQ(identity.version, "0.1.2");
  EXPECT_FALSE(identity.schema.has_value());
  EXPECT_TRUE(identity.identifier.ends_with(".desktop"));

  EXPECT_EQ(context.metadata.name, "누리온빛");
  EXPECT_EQ(context.metadata.description, "누리온빛");
  EXPECT_EQ(context.metadata.short_name, "velmor");
  EXPECT_EQ(context.metadata.version,
            (config::SemanticVersion{
                .major = 0, .minor = 1, .patch = 2, .pre_release = {}, .build = {}}));
}

TEST_F(AppContextTest, UpdaterSettingsAreTheOnlyServiceSettingsAndKeepTheirKeyOrder) {
  ASSERT_EQ(context.config.plugins.size(), 1u);
  ASSERT_TRUE(context.config.plugins.contains("updater"));
  const auto& updater = context.config.plugins.at("updater");

  std::vector<std::string> keys;
  for (const auto& item : updater.items())
    keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"dialog", "endpoints", "pubkey"}));
  // Comparing the whole serialised text also fixes the type of each value: `dialog` must be a
  // boolean and `endpoints` an array, even with one address in it.
  EXPECT_EQ(updater.dump(), "{\"dialog\":true,\"endpoints\":[\"" +
                                std::string(config::UPDATE_MANIFEST_URL) + "\"],\"pubkey\":\"" +
                                std::string(config::UPDATE_PUBKEY) + "\"}");
  // The base64 text of a minisign public-key file: comment line and key line. minisign writes
  // the key id in the comment without leading zeros, so a key may come out a little shorter.
  EXPECT_EQ(config::UPDATE_PUBKEY.size() % 4, 0u);
  // Four Base64 characters carry up to three bytes, so with full groups these bounds allow a file
  // of 97 to 114 bytes.
  EXPECT_GE(config::UPDATE_PUBKEY.size(), 132u);
  EXPECT_LE(config::UPDATE_PUBKEY.size(), 152u);
}

TEST_F(AppContextTest, PagesTalkDirectlyAndNothingIsDeclaredThatCodeMakes) {
  const auto& app = context.config.app;
  EXPECT_TRUE(app.windows.empty());
  EXPECT_FALSE(app.tray_icon.has_value());
  EXPECT_FALSE(app.content_security_policy.has_value());
  EXPECT_FALSE(app.global_page_api);
  EXPECT_TRUE(std::holds_alternative<config::DirectPattern>(app.pattern));
  EXPECT_TRUE(std::holds_alternative<config::DirectPattern>(context.page_pattern));
  EXPECT_FALSE(context.tray_icon.has_value());
  EXPECT_FALSE(context.global_page_api_scripts.has_value());
  EXPECT_TRUE(context.assets.get("/index.html").has_value());
  ASSERT_NE(context.authority, nullptr);
}

TEST_F(AppContextTest, AuthorityJudgesPageCallsByThePageGrant) {
  ASSERT_NE(context.authority, nullptr);
  // The page address carries a query, so the two accepted calls pass only if the grant also
  // matches addresses that go on after the path.
  const std::string page = std::string(config::APP_URL) + "?nc=1";
  auto from = [&](std::string window) {
    return platform::CallOrigin{.window_label = std::move(window),
                                .webview_label = "main",
                                .page_url = page,
                                .page_source = platform::PageSource::remote};
  };
  // Each refusal below differs from an accepted call in one thing only: the first in the window
  // label, the second in the command. That shows which of the two caused it.
  EXPECT_TRUE(context.authority->check("sync", from("main")).has_value());
  EXPECT_TRUE(context.authority->check("push_info", from("main")).has_value());
  EXPECT_FALSE(context.authority->check("sync", from("other")).has_value());
  EXPECT_FALSE(context.authority->check("plugin:store|set", from("main")).has_value());
}

TEST_F(AppContextTest, PackagingNamesTheIconsInOrderAndTheLicence) {
  const auto& packaging = context.config.packaging;
  // Vectors compare element by element, so swapping the two icons fails as well as dropping one.
  EXPECT_EQ(packaging.icons,
            (std::vector<std::filesystem::path>{"icons/icon.ico", "icons/icon.png"}));
  EXPECT_EQ(packaging.license_file, std::filesystem::path("../LICENSE.txt"));
  EXPECT_TRUE(packaging.windows.allow_downgrades);
  EXPECT_FALSE(packaging.windows.sign_command.has_value());
}

TEST_F(AppContextTest, ShellContextCarriesWhatTheShellReads) {
  auto shell = config::to_shell_context(context);
  EXPECT_EQ(shell.identifier, context.config.identity.identifier);
  EXPECT_EQ(shell.product_name, "누리온빛");
  EXPECT_EQ(shell.version, "0.1.2");
  EXPECT_EQ(shell.plugin_settings,
            (platform::Json{{"updater", context.config.plugins.at("updater")}}));
  ASSERT_TRUE(shell.default_window_icon.has_value());
  EXPECT_EQ(shell.default_window_icon->width, 32u);
  // This compares addresses: the shell must share the context's authority object, and an equal but
  // separate one would fail.
  EXPECT_EQ(shell.authority, context.authority);
}

}  // namespace
