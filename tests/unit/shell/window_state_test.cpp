/*
 * Drives a fake window through moves, resizes and close requests and checks which geometry reaches
 * the settings store. Time comes from the app's fake clock, so the 300 ms of quiet that a move or
 * resize must be followed by before its save can be checked to the millisecond. A close request
 * saves without that wait and hides the window instead of ending it. Most tests share a fixture
 * that has run the real start-up step; the parameterised ones call save_window_geometry directly,
 * and the last builds its window by hand in an app whose data folder cannot be resolved.
 */
#include <gtest/gtest.h>

#include "lib/setup_app.h"
#include "shell/app_window_events.h"
#include "shell/main_window_events.h"
#include "shell/window_geometry.h"
#include "shell_test_app.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

using platform::CloseDecision;
using platform::Json;
using platform::WindowEventKind;
using platform::fake::DataFolder;
using platform::fake::FakeWindow;
using platform::fake::FakeWindowState;
using platform::fake::WindowOperation;
using platform::fake::WindowRequest;
using testing::ShellTestApp;

// Builds the object that saved settings are compared with, so one comparison covers all four
// values. The position is signed because a window can lie left of or above the origin, as in the
// test that uses -1920 and -40.
Json geometry(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
  return {{"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

// The client after start-up, with the shell's application-wide listener in place.
class WindowStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // In the program the app builder registers this listener; the fixture adds it by hand because
    // it runs setup_app without the builder.
    test.app->add_window_listener(handle_app_window_event);
    ASSERT_TRUE(setup_app(*test.app));
    window = test.app->fake_window("main");
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use the window
    // without checking it again.
    ASSERT_TRUE(window);
    // Drops whatever start-up asked of the window, so a test can compare the whole request list
    // with what its own events caused.
    window->clear_requests();
  }

  ShellTestApp test;
  std::shared_ptr<FakeWindow> window;
};

TEST_F(WindowStateTest, StreamOfMovesSavesOnceAfterTheLast) {
  // Two seconds of dragging, one move every 20 ms.
  for (int step = 1; step <= 100; ++step) {
    // The last step, 100, leaves the window at x = 300 and y = 200, the position expected in the
    // store below.
    window->user_move({step * 3, step * 2});
    test.app->clock().advance(20ms);
  }
  EXPECT_FALSE(test.saved_settings());

  // The loop already advanced 20 ms after the last move, so this reaches 299 ms of quiet and the
  // next millisecond completes the 300.
  test.app->clock().advance(279ms);
  EXPECT_FALSE(test.saved_settings());
  test.app->clock().advance(1ms);

  EXPECT_EQ(test.saved_settings(), geometry(300, 200, 380, 700));
  // The stored value alone would also fit a save per move; the count of one rules that out.
  EXPECT_EQ(test.times_set("x"), 1u);
}

TEST_F(WindowStateTest, MovesTwoHundredMillisecondsApartSaveOnceAfterTheSecond) {
  window->user_move({10, 10});
  test.app->clock().advance(200ms);
  // The resize restarts the wait. Counted from the move, the save would be due at 300 ms, yet
  // nothing is stored at 499 ms and the save comes at 500 ms, carrying both the new position and
  // the new size.
  window->user_resize({500, 800});
  test.app->clock().advance(299ms);
  EXPECT_FALSE(test.saved_settings());

  test.app->clock().advance(1ms);

  EXPECT_EQ(test.saved_settings(), geometry(10, 10, 500, 800));
  EXPECT_EQ(test.times_set("w"), 1u);
}

TEST_F(WindowStateTest, StoresPositionInPhysicalAndSizeInLogicalPixels) {
  window->edit_state([](FakeWindowState& state) { state.scale_factor = 1.5; });

  window->user_move({-1920, -40});
  // Sizes reach the window in physical pixels, so at scale 1.5 the stored size is 600 / 1.5 = 400
  // by 1050 / 1.5 = 700, while the position is stored undivided.
  window->user_resize({600, 1050});
  test.app->clock().advance(300ms);

  EXPECT_EQ(test.saved_settings(), geometry(-1920, -40, 400, 700));
}

TEST_F(WindowStateTest, OtherEventsScheduleNoSave) {
  for (const WindowEventKind kind :
       {WindowEventKind::scale_factor_changed, WindowEventKind::focus_changed,
        WindowEventKind::theme_changed})
    test.app->fire_window_event(window, {.kind = kind});
  // Well past the 300 ms wait, so a save scheduled by one of these events would have run by now.
  test.app->clock().advance(1s);

  EXPECT_FALSE(test.saved_settings());
  EXPECT_TRUE(window->requests().empty());
}

TEST_F(WindowStateTest, RestoringFromMaximisedSavesTheRestoredGeometry) {
  window->user_move({40, 50});
  test.app->clock().advance(300ms);
  ASSERT_EQ(test.saved_settings(), geometry(40, 50, 380, 700));

  // The flag is set before the events that maximising brings, so the save that falls due for them
  // finds a maximised window and leaves the stored geometry alone.
  window->edit_state([](FakeWindowState& state) { state.maximized = true; });
  window->user_move({0, 0});
  window->user_resize({1916, 1006});
  test.app->clock().advance(300ms);
  EXPECT_EQ(test.saved_settings(), geometry(40, 50, 380, 700));

  window->edit_state([](FakeWindowState& state) { state.maximized = false; });
  window->user_move({40, 50});
  window->user_resize({380, 700});
  test.app->clock().advance(300ms);
  EXPECT_EQ(test.saved_settings(), geometry(40, 50, 380, 700));
  // The restored geometry equals the one already stored, so only the count shows that it was
  // written again: once before maximising, not at all while maximised, and once after restoring.
  EXPECT_EQ(test.times_set("x"), 2u);
}

TEST_F(WindowStateTest, CloseInNormalStateSavesAtOnceAndHides) {
  // The clock stands still throughout this test, so the stored position can only come from the
  // close itself and not from a delayed save.
  window->edit_state([](FakeWindowState& state) { state.outer_position = {70, 80}; });

  const CloseDecision decision =
      test.app->fire_window_event(window, {.kind = WindowEventKind::close_requested});

  EXPECT_EQ(decision, CloseDecision::keep_open);
  EXPECT_EQ(test.saved_settings(), geometry(70, 80, 380, 700));
  // Comparing the full list also proves that the close asked nothing else of the window.
  EXPECT_EQ(window->requests(), std::vector{WindowRequest::plain(WindowOperation::hide)});
  EXPECT_FALSE(window->state().visible);
  EXPECT_EQ(test.app->window_get("main"), window);
  EXPECT_FALSE(test.app->exit_code());
}

// A maximised window skips only the save; the hide and the keep_open decision stay the same as in
// the normal state.
TEST_F(WindowStateTest, CloseWhileMaximisedHidesWithoutSaving) {
  window->edit_state([](FakeWindowState& state) { state.maximized = true; });

  const CloseDecision decision =
      test.app->fire_window_event(window, {.kind = WindowEventKind::close_requested});

  EXPECT_EQ(decision, CloseDecision::keep_open);
  EXPECT_FALSE(test.saved_settings());
  EXPECT_FALSE(window->state().visible);
  EXPECT_EQ(test.app->window_get("main"), window);
}

TEST_F(WindowStateTest, CloseLeavesTheWaitingSaveAlone) {
  window->user_move({10, 20});
  test.app->fire_window_event(window, {.kind = WindowEventKind::close_requested});
  // This write is the close's own. The one scheduled by the move is still waiting and adds the
  // second after 300 ms, with the same values.
  EXPECT_EQ(test.times_set("x"), 1u);

  test.app->clock().advance(300ms);

  EXPECT_EQ(test.times_set("x"), 2u);
  EXPECT_EQ(test.saved_settings(), geometry(10, 20, 380, 700));
}

// A failed hide does not turn into a real close: the decision is still keep_open and the window
// stays visible.
TEST_F(WindowStateTest, CloseKeepsTheWindowWhenTheHideFails) {
  window->fail(WindowOperation::hide);

  EXPECT_EQ(test.app->fire_window_event(window, {.kind = WindowEventKind::close_requested}),
            CloseDecision::keep_open);
  EXPECT_TRUE(window->state().visible);
}

// The name becomes the end of the test's name, so it must be unique and hold only letters, digits
// and underscores.
struct SkippedSaveCase {
  const char* name;
  std::function<void(FakeWindow&)> arrange;
};

class SkippedSaveTest : public WindowStateTest,
                        public ::testing::WithParamInterface<SkippedSaveCase> {};

TEST_P(SkippedSaveTest, WritesNothing) {
  GetParam().arrange(*window);

  // Called directly, with no event or wait in between, so an empty store is the result of this
  // function's own checks.
  save_window_geometry(*test.app, *window);

  EXPECT_FALSE(test.saved_settings());
}

// Three cases are window states whose geometry is not the normal one, three make a needed reading
// fail, and the last has a scale of 0, by which the physical size cannot be divided.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkippedSaveTest,
    ::testing::Values(
        SkippedSaveCase{"minimised",
                        [](FakeWindow& w) { w.edit_state([](auto& s) { s.minimized = true; }); }},
        SkippedSaveCase{"maximised",
                        [](FakeWindow& w) { w.edit_state([](auto& s) { s.maximized = true; }); }},
        SkippedSaveCase{"full_screen",
                        [](FakeWindow& w) { w.edit_state([](auto& s) { s.fullscreen = true; }); }},
        SkippedSaveCase{"position_unreadable",
                        [](FakeWindow& w) { w.fail(WindowOperation::outer_position); }},
        SkippedSaveCase{"inner_size_unreadable",
                        [](FakeWindow& w) { w.fail(WindowOperation::inner_size); }},
        SkippedSaveCase{"scale_factor_unreadable",
                        [](FakeWindow& w) { w.fail(WindowOperation::scale_factor); }},
        SkippedSaveCase{"scale_factor_zero",
                        [](FakeWindow& w) { w.edit_state([](auto& s) { s.scale_factor = 0; }); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike a failed geometry reading, a failed state query does not stop the save: each of the three
// flags then counts as not set.
TEST_F(WindowStateTest, FailedStateQueriesCountAsNormal) {
  window->edit_state([](FakeWindowState& state) { state.outer_position = {5, 6}; });
  window->fail(WindowOperation::is_minimized);
  window->fail(WindowOperation::is_maximized);
  window->fail(WindowOperation::is_fullscreen);

  save_window_geometry(*test.app, *window);

  EXPECT_EQ(test.saved_settings(), geometry(5, 6, 380, 700));
}

TEST(WindowStateWithoutStore, MovesAndClosesStillWork) {
  ShellTestApp test(DataFolder::unresolvable);
  test.app->add_window_listener(handle_app_window_event);
  ASSERT_TRUE(test.app->window_create(testing::main_window_options()));
  const auto window = test.app->fake_window("main");
  // setup_app is not run here, so the window needs its event handler attached by hand, with a
  // fresh PendingSave.
  window->add_event_handler(
      main_window_event_handler(*test.app, window, std::make_shared<PendingSave>()));

  window->user_move({1, 2});
  // Lets the delayed save fall due although there is no store to write to.
  test.app->clock().advance(300ms);
  const CloseDecision decision =
      test.app->fire_window_event(window, {.kind = WindowEventKind::close_requested});

  EXPECT_EQ(decision, CloseDecision::keep_open);
  EXPECT_FALSE(window->state().visible);
  EXPECT_TRUE(test.app->store_changes().empty());
}

}  // namespace
}  // namespace shell
