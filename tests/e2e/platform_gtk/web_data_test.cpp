#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "layer_app.h"
#include "platform/settings_store.h"
#include "wait_for.h"

namespace layer_test {
namespace {

TEST(WebDataTest, CookiesOfTheServiceAreKeptInTheApplicationsDataFolder) {
  auto folder = platform::xdg_data_folder("example.velmor.layer-test");
  ASSERT_TRUE(folder);
  auto cookies = *folder / "webview" / "cookies.sqlite";

  auto window = LayerApp::get().open("main", service_url("/layer/plain.html"));
  ASSERT_TRUE(window && LayerApp::get().wait_loaded(*window));
  ASSERT_TRUE(window->eval("document.cookie = 'member=kept-across-runs; max-age=3600; Secure';"));
  auto stored = [&] {
    std::ifstream file(cookies, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str().find("kept-across-runs") != std::string::npos;
  };
  EXPECT_TRUE(wait_for(stored)) << cookies << " does not hold the cookie";
  window.reset();
  EXPECT_TRUE(LayerApp::get().close_all());
}

}  // namespace
}  // namespace layer_test
