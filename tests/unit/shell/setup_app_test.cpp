#include "lib/setup_app.h"

#include <gtest/gtest.h>

#include "bridge/page_bridge_script.h"
#include "config/service_urls.h"
#include "shell_test_app.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

using platform::Checked;
using platform::MenuItemKind;
using platform::fake::AppOperation;
using platform::fake::DataFolder;
using platform::fake::WindowRequest;
using testing::ShellTestApp;

std::string app_url(const char* query) {
  return std::string(config::APP_URL) + query;
}

TEST(SetupApp, FirstStartOpensTheDefaultWindowInTheCorner) {
  ShellTestApp test;

  ASSERT_TRUE(setup_app(*test.app));

  const auto calls = test.app->window_create_calls();
  ASSERT_EQ(calls.size(), 1u);
  const platform::WindowOptions& options = calls[0];
  EXPECT_EQ(options.label, "main");
  // The virtual clock's wall time: 2026-01-01 00:00:00 UTC.
  EXPECT_EQ(options.url, app_url("?nc=1767225600000"));
  EXPECT_EQ(options.title, "누리온빛");
  EXPECT_EQ(options.inner_size, (platform::LogicalSize{380, 700}));
  EXPECT_EQ(options.min_inner_size, (platform::LogicalSize{380, 700}));
  EXPECT_EQ(options.visible, platform::Visible::yes);
  EXPECT_EQ(options.decorated, platform::Decorated::yes);
  EXPECT_EQ(options.always_on_top, platform::AlwaysOnTop::no);
  EXPECT_EQ(options.initialization_script, bridge::page_bridge_script());

  // The fake's window has a 2 x 32 frame on the 1920 x 1040 work area.
  const auto window = test.app->fake_window("main");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->requests(),
            std::vector{WindowRequest::move_to({1920 - 382 - 16, 1040 - 732 - 16})});
  // The move-and-resize handler, and the one that keeps 항상위 on the window's state.
  EXPECT_EQ(window->handler_count(), 2u);
  // Nothing is written before anything changes.
  EXPECT_FALSE(test.saved_settings());
}

TEST(SetupApp, BuildsTheTrayIconWithItsMenuInOrder) {
  ShellTestApp test;

  ASSERT_TRUE(setup_app(*test.app));

  const auto tray = test.app->tray_icon();
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->tooltip, "누리온빛");
  EXPECT_EQ(tray->icon.width, 512u);
  EXPECT_EQ(tray->icon.height, 512u);
  // The order matters beyond this test: the tray tests take the check item by index 0 and the quit
  // item by index 2.
  ASSERT_EQ(tray->menu.items.size(), 3u);
  const auto& items = tray->menu.items;
  EXPECT_EQ(items[0].text, "항상위");
  EXPECT_EQ(items[0].kind, MenuItemKind::check);
  EXPECT_EQ(items[0].checked, Checked::no);
  EXPECT_EQ(items[1].text, "로그아웃");
  EXPECT_EQ(items[1].kind, MenuItemKind::plain);
  EXPECT_EQ(items[2].text, "종료");
  EXPECT_EQ(items[2].kind, MenuItemKind::plain);
  for (const auto& item : items)
    EXPECT_EQ(item.enabled, platform::Enabled::yes) << item.text;
  EXPECT_TRUE(tray->on_menu_event);
  EXPECT_TRUE(tray->on_icon_event);
}

TEST(SetupApp, RestoresTheStoredGeometryAndAlwaysOnTop) {
  ShellTestApp test;
  test.write_settings(R"({"x": 300, "y": 120, "w": 500, "h": 800, "alwaysTop": true})");

  ASSERT_TRUE(setup_app(*test.app));

  const auto options = test.app->window_create_calls().at(0);
  EXPECT_EQ(options.inner_size, (platform::LogicalSize{500, 800}));
  EXPECT_EQ(options.always_on_top, platform::AlwaysOnTop::yes);
  const auto window = test.app->fake_window("main");
  // With its frame the window is 502 x 832 and ends at (802, 952), inside the work area, so one
  // move is enough.
  EXPECT_EQ(window->requests(), std::vector{WindowRequest::move_to({300, 120})});
  EXPECT_EQ(test.app->tray_icon()->menu.items.at(0).checked, Checked::yes);
}

// The clock is set to 90 minutes before the epoch, which would be a count of -5400000
// milliseconds; the address carries 0 instead.
TEST(SetupApp, StartAddressHasNcZeroBeforeTheEpoch) {
  ShellTestApp test;
  test.app->clock().set_wall_now(std::chrono::system_clock::time_point{} - 90min);

  ASSERT_TRUE(setup_app(*test.app));

  EXPECT_EQ(test.app->window_create_calls().at(0).url, app_url("?nc=0"));
}

TEST(SetupApp, StartsThePushPollerOnTheRuntime) {
  ShellTestApp test;
  test.app->succeed(AppOperation::http_client_create);

  ASSERT_TRUE(setup_app(*test.app));
  test.app->clock().advance(5s);

  const auto sent = test.app->fake_http().exchanges();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].request.url, config::PUSH_URL);
  EXPECT_EQ(sent[0].client.user_agent, "VelmorDesktop");
}

TEST(SetupApp, StoreThatCannotOpenFailsBeforeAnyWindow) {
  ShellTestApp test(DataFolder::unresolvable);

  const auto result = setup_app(*test.app);

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "the data folder cannot be determined");
  EXPECT_TRUE(test.app->window_create_calls().empty());
}

// window_created tells whether the main window is expected to exist after the failure; setup_app
// does not take it back when a later step fails.
struct FailureCase {
  const char* name;
  AppOperation failing;
  bool window_created;
};

class SetupAppFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SetupAppFailureTest, ReturnsTheLayersError) {
  const FailureCase& c = GetParam();
  ShellTestApp test;
  test.app->fail(c.failing, "layer says no");

  const auto result = setup_app(*test.app);

  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "layer says no");
  EXPECT_EQ(test.app->fake_window("main") != nullptr, c.window_created);
  EXPECT_FALSE(test.app->tray_icon());
}

// Window creation comes before the operations for the image, the menu and the tray icon, so only
// its failure leaves no window.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupAppFailureTest,
    ::testing::Values(FailureCase{"window", AppOperation::window_create, false},
                      FailureCase{"image", AppOperation::image_decode_png, true},
                      FailureCase{"check_item", AppOperation::menu_check_item_create, true},
                      FailureCase{"plain_item", AppOperation::menu_item_create, true},
                      FailureCase{"menu", AppOperation::menu_create, true},
                      FailureCase{"tray_icon", AppOperation::tray_icon_create, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace shell
