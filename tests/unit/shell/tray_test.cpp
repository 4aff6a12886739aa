#include <gtest/gtest.h>

#include "config/service_urls.h"
#include "lib/setup_app.h"
#include "shell/tray_icon_events.h"
#include "shell/tray_menu_events.h"
#include "shell_test_app.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

using platform::ButtonState;
using platform::Checked;
using platform::MouseButton;
using platform::TrayEvent;
using platform::TrayEventKind;
using platform::fake::DataFolder;
using platform::fake::FakeWindow;
using platform::fake::FakeWindowState;
using platform::fake::WindowOperation;
using platform::fake::WindowRequest;
using testing::ShellTestApp;

// The client after start-up; the tray's items are found by their texts.
class TrayTest : public ::testing::Test {
 protected:
  // setup_app already moves the window, and that request would otherwise lead the lists the tests
  // compare.
  void SetUp() override {
    ASSERT_TRUE(setup_app(*test.app));
    window = test.app->fake_window("main");
    window->clear_requests();
  }

  std::string item_id(std::string_view text) const {
    const auto tray = test.app->tray_icon();
    for (const auto& item : tray->menu.items)
      if (item.text == text)
        return item.id;
    ADD_FAILURE() << "no item " << text;
    return {};
  }

  void choose(std::string_view text) { ASSERT_TRUE(test.app->choose_menu_item(item_id(text))); }

  void remove_main_window() {
    // A close that nobody keeps open destroys the window, as the shell would.
    test.app->fire_window_event(window, {.kind = platform::WindowEventKind::close_requested});
    ASSERT_FALSE(test.app->window_get("main"));
    // The shared pointer in the fixture keeps the fake alive after its removal, so tests can still
    // see whether something was asked of it.
    window->clear_requests();
  }

  // nullopt covers both no file and a file without the key, which sets a value never stored apart
  // from a stored false.
  std::optional<platform::Json> stored_always_top() const {
    const auto saved = test.saved_settings();
    if (!saved || !saved->contains("alwaysTop"))
      return std::nullopt;
    return saved->at("alwaysTop");
  }

  ShellTestApp test;
  std::shared_ptr<FakeWindow> window;
};

TEST_F(TrayTest, AlwaysOnTopTwiceTurnsItOnAndOff) {
  choose("항상위");
  EXPECT_TRUE(window->state().always_on_top);
  // The file is read right after the click, with no advance of the clock here, so the choice is
  // expected on disk at once.
  EXPECT_EQ(stored_always_top(), true);

  choose("항상위");
  EXPECT_FALSE(window->state().always_on_top);
  EXPECT_EQ(stored_always_top(), false);
  EXPECT_EQ(window->requests(),
            (std::vector{WindowRequest::always_on_top(true), WindowRequest::always_on_top(false)}));
}

// What changes the on-top state: a click on 항상위, or the window manager.
enum class OnTop { click, manager_on, manager_off };

struct MarkCase {
  const char* name;
  bool stored_at_start;
  // Each change, and the state that the window, the mark and `alwaysTop` show after it.
  std::vector<std::pair<OnTop, bool>> steps;
};

class TrayMarkTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(TrayMarkTest, MarkAndStoredValueShowTheWindowsStateAfterEveryChange) {
  const MarkCase& c = GetParam();
  ShellTestApp test;
  test.write_settings(c.stored_at_start ? R"({"alwaysTop": true})" : "{}");
  ASSERT_TRUE(setup_app(*test.app));
  const auto window = test.app->fake_window("main");
  const std::string mark_id = test.app->tray_icon()->menu.items.at(0).id;

  for (std::size_t step = 0; step < c.steps.size(); ++step) {
    const auto [change, on] = c.steps[step];
    SCOPED_TRACE("step " + std::to_string(step + 1));
    if (change == OnTop::click)
      ASSERT_TRUE(test.app->choose_menu_item(mark_id));
    else
      window->window_manager_set_always_on_top(change == OnTop::manager_on);

    EXPECT_EQ(window->state().always_on_top, on);
    EXPECT_EQ(test.app->tray_icon()->menu.items.at(0).checked, on ? Checked::yes : Checked::no);
    const auto saved = test.saved_settings();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->value("alwaysTop", !on), on);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrayMarkTest,
    ::testing::Values(
        MarkCase{"manager_on_then_click_click",
                 false,
                 {{OnTop::manager_on, true}, {OnTop::click, false}, {OnTop::click, true}}},
        MarkCase{"manager_off_then_click_click",
                 true,
                 {{OnTop::manager_off, false}, {OnTop::click, true}, {OnTop::click, false}}},
        MarkCase{"click_then_manager_off_then_click",
                 false,
                 {{OnTop::click, true}, {OnTop::manager_off, false}, {OnTop::click, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrayTest, AlwaysOnTopGoesOnWhenTheWindowCannotTell) {
  // The window is really on top, so a readable state would make the click turn it off. With the
  // query failing, it is treated as off and the request is for true.
  window->edit_state([](FakeWindowState& state) { state.always_on_top = true; });
  window->fail(WindowOperation::is_always_on_top);

  choose("항상위");

  EXPECT_EQ(window->requests(), std::vector{WindowRequest::always_on_top(true)});
  EXPECT_EQ(stored_always_top(), true);
}

TEST_F(TrayTest, AlwaysOnTopIsStoredEvenWhenTheWindowRefuses) {
  window->fail(WindowOperation::set_always_on_top);

  choose("항상위");

  EXPECT_EQ(stored_always_top(), true);
}

TEST_F(TrayTest, NextStartBeginsInTheStoredState) {
  choose("항상위");
  ShellTestApp next;
  next.write_settings(test.saved_settings()->dump());

  ASSERT_TRUE(setup_app(*next.app));

  EXPECT_TRUE(next.app->fake_window("main")->state().always_on_top);
  EXPECT_EQ(next.app->tray_icon()->menu.items.at(0).checked, Checked::yes);
}

TEST_F(TrayTest, LogoutLoadsTheStartPageAndChangesNothingElse) {
  window->edit_state([](FakeWindowState& state) { state.visible = false; });
  // Start-up was at 1767225600000, so 1500 ms later the new address must carry 1767225601500; an
  // address kept from start-up would fail.
  test.app->clock().advance(1500ms);

  choose("로그아웃");

  const std::string address = std::string(config::APP_URL) + "?nc=1767225601500";
  EXPECT_EQ(window->requests(),
            std::vector{WindowRequest::run_script("window.location.href='" + address + "'")});
  EXPECT_FALSE(window->state().visible);
  EXPECT_FALSE(test.saved_settings());
}

TEST_F(TrayTest, LogoutBeforeTheEpochUsesNcZero) {
  test.app->clock().set_wall_now(std::chrono::system_clock::time_point{} - 24h);

  choose("로그아웃");

  const std::string address = std::string(config::APP_URL) + "?nc=0";
  EXPECT_EQ(window->requests(),
            std::vector{WindowRequest::run_script("window.location.href='" + address + "'")});
}

TEST_F(TrayTest, QuitExitsWithZeroWithOrWithoutTheWindow) {
  window->edit_state([](FakeWindowState& state) { state.visible = false; });
  choose("종료");
  EXPECT_EQ(test.app->exit_code(), 0);

  ShellTestApp other;
  ASSERT_TRUE(setup_app(*other.app));
  // The id is taken before the window is closed; quitting by it must work without a window.
  const std::string quit_id = other.app->tray_icon()->menu.items.at(2).id;
  other.app->fire_window_event(other.app->fake_window("main"),
                               {.kind = platform::WindowEventKind::close_requested});
  ASSERT_TRUE(other.app->choose_menu_item(quit_id));
  EXPECT_EQ(other.app->exit_code(), 0);
}

TEST_F(TrayTest, MissingWindowEndsEveryWindowAction) {
  remove_main_window();

  choose("항상위");
  choose("로그아웃");
  test.app->fire_tray_event({});

  EXPECT_FALSE(stored_always_top());
  EXPECT_TRUE(window->requests().empty());
  EXPECT_FALSE(test.app->exit_code());
  // The menu keeps its own mark.
  EXPECT_EQ(test.app->tray_icon()->menu.items.at(0).checked, Checked::yes);
}

// One id has a character too many and the other lacks its first, so matching by prefix or suffix
// would show up as a request or an exit code.
TEST_F(TrayTest, UnknownIdDoesNothing) {
  const TrayMenuIds ids{item_id("항상위"), item_id("로그아웃"), item_id("종료")};

  // Ids are compared whole, byte for byte.
  handle_tray_menu_event(*test.app, ids, {.id = ids.always_top_item_id + "x"});
  handle_tray_menu_event(*test.app, ids, {.id = ids.quit_item_id.substr(1)});

  EXPECT_TRUE(window->requests().empty());
  EXPECT_FALSE(test.app->exit_code());
}

TEST(TrayWithoutStore, AlwaysOnTopStillChangesTheWindow) {
  ShellTestApp test(DataFolder::unresolvable);
  // setup_app fails without a store, so the window is created directly and the ids are made up;
  // there is no tray here to look them up in.
  ASSERT_TRUE(test.app->window_create(testing::main_window_options()));
  const TrayMenuIds ids{"top", "logout", "quit"};

  handle_tray_menu_event(*test.app, ids, {.id = "top"});

  EXPECT_TRUE(test.app->fake_window("main")->state().always_on_top);
}

// visible_before is the real state of the fake; failing, if set, makes one operation fail, which
// can hide that state from the code under test.
struct IconCase {
  const char* name;
  TrayEvent event;
  bool visible_before;
  std::optional<WindowOperation> failing;
  std::vector<WindowRequest> expected;
};

// Adds a parameter to TrayTest without a second ::testing::Test base, so SetUp and its start-up
// run for each case too.
class TrayIconTest : public TrayTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(TrayIconTest, TogglesOnlyOnLeftRelease) {
  const IconCase& c = GetParam();
  window->edit_state([&](FakeWindowState& state) { state.visible = c.visible_before; });
  if (c.failing)
    window->fail(*c.failing);

  ASSERT_TRUE(test.app->fire_tray_event(c.event));

  EXPECT_EQ(window->requests(), c.expected);
}

const auto hide = WindowRequest::plain(WindowOperation::hide);
const auto show = WindowRequest::plain(WindowOperation::show);
const auto focus = WindowRequest::plain(WindowOperation::set_focus);

TrayEvent click(MouseButton button, ButtonState state) {
  return {.kind = TrayEventKind::click, .button = button, .state = state};
}

// Unknown visibility counts as hidden: in that case the window is really shown, yet the click asks
// for show and focus. Focus is also asked for when show fails, and the failed show still stands in
// the list. In the cases that start hidden and expect nothing, a wrong reaction would stand out as
// a show request.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrayIconTest,
    ::testing::Values(
        IconCase{
            "left_up_hides_shown", click(MouseButton::left, ButtonState::up), true, {}, {hide}},
        IconCase{"left_up_shows_hidden",
                 click(MouseButton::left, ButtonState::up),
                 false,
                 {},
                 {show, focus}},
        IconCase{"left_up_shows_when_visibility_unknown",
                 click(MouseButton::left, ButtonState::up),
                 true,
                 WindowOperation::is_visible,
                 {show, focus}},
        IconCase{"focus_after_failed_show",
                 click(MouseButton::left, ButtonState::up),
                 false,
                 WindowOperation::show,
                 {show, focus}},
        IconCase{"left_down", click(MouseButton::left, ButtonState::down), false, {}, {}},
        IconCase{"right_up", click(MouseButton::right, ButtonState::up), false, {}, {}},
        IconCase{"middle_up", click(MouseButton::middle, ButtonState::up), true, {}, {}},
        IconCase{"double_click", {.kind = TrayEventKind::double_click}, false, {}, {}},
        IconCase{"enter", {.kind = TrayEventKind::enter}, false, {}, {}},
        IconCase{"move", {.kind = TrayEventKind::move}, false, {}, {}},
        IconCase{"leave", {.kind = TrayEventKind::leave}, false, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the fake's state instead of its requests: the second click depends on the first having
// really hidden the window.
TEST_F(TrayTest, LeftClicksToggleTheWindowBackAndForth) {
  const TrayEvent left_release = click(MouseButton::left, ButtonState::up);

  test.app->fire_tray_event(left_release);
  EXPECT_FALSE(window->state().visible);
  test.app->fire_tray_event(left_release);
  EXPECT_TRUE(window->state().visible);
  EXPECT_TRUE(window->state().focused);
}

}  // namespace
}  // namespace shell
