#include <gtest/gtest.h>

#include "layer_app.h"
#include "wait_for.h"

namespace layer_test {
namespace {

class PageScriptTest : public testing::Test {
 protected:
  void TearDown() override {
    window.reset();
    EXPECT_TRUE(LayerApp::get().close_all());
  }
  std::shared_ptr<platform::gtk::GtkWindow> window;
};

TEST_F(PageScriptTest, InitializationScriptRunsBeforeThePagesFirstScriptAndNotInSubFrames) {
  window =
      LayerApp::get().open("main", service_url("/layer/order.html"), "window.__initMark = 'init';");
  ASSERT_TRUE(window);
  std::string title;
  ASSERT_TRUE(wait_for([&] {
    title = window->page_title();
    return title.find("frame:") != std::string::npos;
  })) << "title: "
      << title;
  EXPECT_EQ(title, "first:init frame:none");
}

TEST_F(PageScriptTest, InitializationScriptRunsAgainOnEveryLoad) {
  window = LayerApp::get().open("main", service_url("/layer/plain.html"),
                                "window.__loads = (window.__loads || 0) + 1;");
  ASSERT_TRUE(window);
  ASSERT_TRUE(LayerApp::get().wait_loaded(*window));
  ASSERT_TRUE(window->eval("location.href = '/layer/order.html';"));
  std::string title;
  ASSERT_TRUE(wait_for([&] {
    title = window->page_title();
    return title.find("frame:") != std::string::npos;
  })) << "title: "
      << title;
  ASSERT_TRUE(LayerApp::get().wait_loaded(*window));
  EXPECT_EQ(LayerApp::get().eval_until_title(*window, "document.title = 'loads:' + window.__loads",
                                             "loads:"),
            "loads:1")
      << "each page starts afresh with the script run once";
}

}  // namespace
}  // namespace layer_test
