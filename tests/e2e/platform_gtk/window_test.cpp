#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "layer_app.h"
#include "wait_for.h"
#include "x11_probe.h"

namespace layer_test {
namespace {

using platform::PhysicalPosition;
using platform::WindowEvent;
using platform::WindowEventKind;

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    window = LayerApp::get().open("main", service_url("/layer/plain.html"));
    ASSERT_TRUE(window) << "window_create failed";
    title = LayerApp::get().last_window_title;
    // A search of the X tree fails now and then when another window goes at the same time:
    // the id that the wait found is the one kept.
    std::optional<std::string> id;
    ASSERT_TRUE(wait_for([&] { return (id = window_id_by_title(title)).has_value(); }))
        << "the window never reached the X server";
    x_id = *id;
    // The tests run at the display's scale (GDK_SCALE): the window's sizes are logical at
    // creation and physical when read.
    scale = window_scale();
  }

  static std::uint32_t window_scale() {
    const char* text = std::getenv("GDK_SCALE");
    return text && std::atoi(text) > 1 ? static_cast<std::uint32_t>(std::atoi(text)) : 1;
  }
  platform::PhysicalSize physical(std::uint32_t width, std::uint32_t height) const {
    return {width * scale, height * scale};
  }
  void TearDown() override {
    window.reset();
    EXPECT_TRUE(LayerApp::get().close_all());
  }

  std::shared_ptr<platform::gtk::GtkWindow> window;
  std::string title;
  std::string x_id;
  std::uint32_t scale = 1;
};

TEST_F(WindowTest, CreatedWithItsOptionsAndAFrameAroundTheInnerArea) {
  EXPECT_TRUE(is_viewable(x_id));
  EXPECT_EQ(window->inner_size(), physical(380, 700));
  EXPECT_EQ(window->scale_factor(), static_cast<double>(scale));
  auto outer = window->outer_size();
  ASSERT_TRUE(outer);
  EXPECT_GT(outer->width, physical(380, 700).width)
      << "the window manager's frame is part of the outer size";
  EXPECT_GT(outer->height, physical(380, 700).height);
  EXPECT_EQ(window->is_always_on_top(), false);
  EXPECT_EQ(window->is_maximized(), false);
  EXPECT_EQ(window->is_minimized(), false);
  EXPECT_EQ(window->is_fullscreen(), false);
  EXPECT_EQ(LayerApp::get().app().window_get("main"), window);
}

TEST_F(WindowTest, SecondWindowWithTheSameLabelIsRefused) {
  platform::WindowOptions options;
  options.label = "main";
  options.url = service_url("/layer/plain.html");
  EXPECT_FALSE(LayerApp::get().app().window_create(options));
}

TEST_F(WindowTest, MovedOuterCornerReadsBackAtOnceAndAfterTheWindowManagerMovedIt) {
  // Handlers stay with the window until it goes, after this test's end: they share what
  // they record instead of pointing into the test's stack.
  auto moves = std::make_shared<std::vector<PhysicalPosition>>();
  window->add_event_handler([moves](const WindowEvent& event) {
    if (event.kind == WindowEventKind::moved)
      moves->push_back(event.position);
  });
  std::optional<PhysicalPosition> frame_offset;
  for (PhysicalPosition target : {PhysicalPosition{100, 150}, PhysicalPosition{-30, 60}}) {
    ASSERT_TRUE(window->set_position(target));
    EXPECT_EQ(window->outer_position(), target) << "read right after the move";
    ASSERT_TRUE(wait_for([&] { return !moves->empty() && moves->back() == target; }))
        << "no moved event to " << target.x << "," << target.y;
    EXPECT_EQ(window->outer_position(), target) << "read after the window manager moved it";
    // Independently of GTK: the X server's inner corner sits at a fixed offset (the frame's
    // left and top width) from the point asked for.
    auto inner = client_origin(x_id);
    ASSERT_TRUE(inner);
    PhysicalPosition offset{inner->x - target.x, inner->y - target.y};
    EXPECT_GT(offset.y, 0) << "the title bar lies above the inner area";
    if (frame_offset) {
      EXPECT_EQ(offset, *frame_offset);
    }
    frame_offset = offset;
  }
}

TEST_F(WindowTest, CurrentMonitorGivesTheWorkAreaTheWindowManagerAnnounces) {
  auto announced = root_work_area();
  ASSERT_TRUE(announced) << "no _NET_WORKAREA on the root window";
  auto monitor = window->current_monitor();
  ASSERT_TRUE(monitor);
  ASSERT_TRUE(monitor->has_value());
  EXPECT_EQ((*monitor)->work_area, *announced);
  EXPECT_EQ((*monitor)->scale_factor, static_cast<double>(scale));
}

TEST_F(WindowTest, WindowOffEveryMonitorReportsTheNearestOne) {
  ASSERT_TRUE(window->set_position({5000, 5000}));
  ASSERT_TRUE(wait_for([&] { return window->outer_position() == PhysicalPosition{5000, 5000}; }));
  auto monitor = window->current_monitor();
  ASSERT_TRUE(monitor);
  EXPECT_TRUE(monitor->has_value());
}

TEST_F(WindowTest, HiddenWindowLeavesTheScreenKeepsItsPageAndComesBackInPlace) {
  ASSERT_TRUE(window->set_position({120, 90}));
  ASSERT_TRUE(wait_for([&] { return window->outer_position() == PhysicalPosition{120, 90}; }));
  ASSERT_TRUE(LayerApp::get().wait_loaded(*window));
  ASSERT_TRUE(window->eval("window.__kept = 'kept';"));
  auto origin = client_origin(x_id);
  ASSERT_TRUE(origin);

  ASSERT_TRUE(window->hide());
  EXPECT_EQ(window->is_visible(), false);
  EXPECT_TRUE(wait_for([&] { return !is_viewable(x_id); })) << "still on screen";

  ASSERT_TRUE(window->show());
  EXPECT_EQ(window->is_visible(), true);
  EXPECT_TRUE(wait_for([&] { return is_viewable(x_id); })) << "not back on screen";
  EXPECT_TRUE(wait_for([&] { return client_origin(x_id) == origin; }))
      << "the X server has the window elsewhere than before it was hidden";
  EXPECT_EQ(window->outer_position(), (PhysicalPosition{120, 90}));
  EXPECT_EQ(LayerApp::get().eval_until_title(*window, "document.title = 'page:' + window.__kept",
                                             "page:"),
            "page:kept");
}

TEST_F(WindowTest, FocusedWindowComesToTheFrontWithTheInputFocus) {
  auto second = LayerApp::get().open("second", service_url("/layer/plain.html"));
  ASSERT_TRUE(second);
  std::optional<std::string> second_id;
  ASSERT_TRUE(wait_for([&] {
    return (second_id = window_id_by_title(LayerApp::get().last_window_title)).has_value();
  }));
  ASSERT_TRUE(wait_for([&] { return active_window_id() == second_id; }))
      << "the newer window never got the focus";

  auto focus_changes = std::make_shared<std::vector<bool>>();
  window->add_event_handler([focus_changes](const WindowEvent& event) {
    if (event.kind == WindowEventKind::focus_changed)
      focus_changes->push_back(event.focused);
  });
  ASSERT_TRUE(window->set_focus());
  EXPECT_TRUE(wait_for([&] { return active_window_id() == x_id; }));
  EXPECT_TRUE(wait_for([&] { return !focus_changes->empty() && focus_changes->back(); }));
}

TEST_F(WindowTest, CloseRequestThatAListenerKeepsOpenLeavesTheWindow) {
  auto& app = LayerApp::get();
  app.app_events.clear();
  auto own_events = std::make_shared<std::vector<WindowEventKind>>();
  window->add_event_handler(
      [own_events](const WindowEvent& event) { own_events->push_back(event.kind); });

  ASSERT_TRUE(request_close(x_id));
  ASSERT_TRUE(wait_for([&] {
    return std::ranges::count(app.app_events, WindowEventKind::close_requested) == 1;
  })) << "the close request never reached the application's listener";
  EXPECT_EQ(std::ranges::count(*own_events, WindowEventKind::close_requested), 1);
  EXPECT_TRUE(is_viewable(x_id));
  EXPECT_EQ(app.app().window_get("main"), window);

  app.close_decision = platform::CloseDecision::close;
  ASSERT_TRUE(request_close(x_id));
  ASSERT_TRUE(wait_for([&] { return !app.app().window_get("main"); }));
  EXPECT_EQ(std::ranges::count(app.app_events, WindowEventKind::destroyed), 1);
  EXPECT_FALSE(window->is_visible()) << "a closed window answers with an error";
  window.reset();
}

TEST_F(WindowTest, AlwaysOnTopIsWhatTheWindowManagerShows) {
  ASSERT_TRUE(window->set_always_on_top(true));
  EXPECT_TRUE(wait_for([&] {
    return net_wm_state(x_id).find("_NET_WM_STATE_ABOVE") != std::string::npos;
  })) << net_wm_state(x_id);
  EXPECT_EQ(window->is_always_on_top(), true);

  ASSERT_TRUE(window->set_always_on_top(false));
  EXPECT_TRUE(wait_for([&] {
    return net_wm_state(x_id).find("_NET_WM_STATE_ABOVE") == std::string::npos;
  })) << net_wm_state(x_id);
  EXPECT_EQ(window->is_always_on_top(), false);
}

TEST_F(WindowTest, AlwaysOnTopFollowsTheWindowManagerWhenItChangesItItself) {
  ASSERT_TRUE(request_above(x_id, true));
  ASSERT_TRUE(wait_for([&] {
    return net_wm_state(x_id).find("_NET_WM_STATE_ABOVE") != std::string::npos;
  })) << "the window manager did not put the window above: "
      << net_wm_state(x_id);
  EXPECT_TRUE(wait_for([&] { return window->is_always_on_top() == true; }));
  ASSERT_TRUE(request_above(x_id, false));
  EXPECT_TRUE(wait_for([&] { return window->is_always_on_top() == false; }));
}

TEST_F(WindowTest, AlwaysOnTopAskedForTwiceStillFollowsTheWindowManager) {
  ASSERT_TRUE(window->set_always_on_top(true));
  ASSERT_TRUE(wait_for(
      [&] { return net_wm_state(x_id).find("_NET_WM_STATE_ABOVE") != std::string::npos; }));
  ASSERT_TRUE(window->set_always_on_top(true));
  ASSERT_TRUE(request_above(x_id, false));
  ASSERT_TRUE(wait_for(
      [&] { return net_wm_state(x_id).find("_NET_WM_STATE_ABOVE") == std::string::npos; }));
  EXPECT_TRUE(wait_for([&] { return window->is_always_on_top() == false; }));
}

TEST_F(WindowTest, InnerAreaNeverGetsSmallerThanItsMinimum) {
  auto sizes = std::make_shared<std::vector<platform::PhysicalSize>>();
  window->add_event_handler([sizes](const WindowEvent& event) {
    if (event.kind == WindowEventKind::resized)
      sizes->push_back(event.size);
  });
  request_inner_size(x_id, 200, 300);
  // A size the minimum allows, asked for afterwards: once it has arrived, the small one has
  // had its turn.
  auto allowed = physical(500, 800);
  request_inner_size(x_id, static_cast<int>(allowed.width), static_cast<int>(allowed.height));
  ASSERT_TRUE(wait_for([&] { return window->inner_size() == allowed; }))
      << "the allowed size never arrived";
  for (const auto& size : *sizes) {
    EXPECT_GE(size.width, physical(380, 700).width);
    EXPECT_GE(size.height, physical(380, 700).height);
  }
  EXPECT_FALSE(sizes->empty()) << "no resized event";
}

// A hand-edited settings file may ask for any size up to 2^32 - 1 pixels.
TEST_F(WindowTest, SizeLargerThanTheScreenGivesAWindowAsLargeAsTheScreen) {
  auto huge = LayerApp::get().open("huge", service_url("/layer/plain.html"), "",
                                   {4294967295.0, 4294967295.0});
  ASSERT_TRUE(huge);
  auto inner = huge->inner_size();
  ASSERT_TRUE(inner);
  GdkRectangle screen{};
  gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &screen);
  EXPECT_GT(inner->width, physical(380, 700).width);
  EXPECT_GT(inner->height, physical(380, 700).height);
  EXPECT_LE(inner->width, static_cast<std::uint32_t>(screen.width) * scale);
  EXPECT_LE(inner->height, static_cast<std::uint32_t>(screen.height) * scale);
}

TEST_F(WindowTest, MaximiseMinimiseAndBackAreReadFromTheWindowState) {
  ASSERT_TRUE(window->maximize());
  EXPECT_TRUE(wait_for([&] { return window->is_maximized() == true; }));
  ASSERT_TRUE(window->unmaximize());
  EXPECT_TRUE(wait_for([&] { return window->is_maximized() == false; }));
  ASSERT_TRUE(window->minimize());
  EXPECT_TRUE(wait_for([&] { return window->is_minimized() == true; }));
}

TEST_F(WindowTest, ScreenCaptureProtectionFailsWithAClearError) {
  auto protected_ = window->set_content_protected(true);
  ASSERT_FALSE(protected_);
  EXPECT_NE(protected_.error().message.find("X11"), std::string::npos);
}

TEST_F(WindowTest, ScriptRunsInThePage) {
  ASSERT_TRUE(LayerApp::get().wait_loaded(*window));
  EXPECT_EQ(LayerApp::get().eval_until_title(*window, "document.title = 'evaluated:' + (1 + 2)",
                                             "evaluated:"),
            "evaluated:3");
}

TEST_F(WindowTest, PageCannotOpenAWindowOfItsOwn) {
  ASSERT_TRUE(LayerApp::get().wait_loaded(*window));
  auto title = LayerApp::get().eval_until_title(
      *window, "document.title = 'opened:' + (window.open('/layer/plain.html') === null)",
      "opened:");
  EXPECT_EQ(title, "opened:true");
}

TEST_F(WindowTest, QueriesFromAWorkerThreadAreAnsweredByTheLoop) {
  std::optional<platform::Result<platform::PhysicalSize>> answer;
  std::atomic<bool> answered = false;
  std::thread worker([&, window = window] {
    answer = window->inner_size();
    answered = true;
  });
  // The worker waits for this loop; the loop must keep running meanwhile.
  wait_for([&] { return answered.load(); });
  worker.join();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, physical(380, 700));
}

}  // namespace
}  // namespace layer_test
