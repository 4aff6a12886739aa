#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "layer_app.h"
#include "wait_for.h"

namespace layer_test {
namespace {

// The JSON lines of a log that one of the sandbox's recorders writes.
std::vector<platform::Json> log_lines(const char* variable) {
  std::vector<platform::Json> lines;
  const char* path = std::getenv(variable);
  if (!path)
    return lines;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    try {
      lines.push_back(platform::Json::parse(line));
    } catch (const platform::Json::exception&) {
      // A line still being written.
    }
  }
  return lines;
}

std::vector<std::string> opened_addresses() {
  std::vector<std::string> addresses;
  for (const auto& line : log_lines("VELMOR_OPENED_LOG")) {
    addresses.push_back(line.value("address", ""));
  }
  return addresses;
}

class ServicePageScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::getenv("VELMOR_OPENED_LOG")) << "needs the sandbox";
    window = LayerApp::get().open("main", service_url("/layer/services.html"));
    ASSERT_TRUE(window && LayerApp::get().wait_loaded(*window));
  }
  void TearDown() override {
    window.reset();
    EXPECT_TRUE(LayerApp::get().close_all());
  }

  // The value of `script` in the page, as "r:<value>". Each answer carries a number of its
  // own in the title, so that an answer is never mistaken for the one before it.
  std::string title_after(const std::string& script) {
    std::string prefix = "r" + std::to_string(++evaluations) + ":";
    std::string title = LayerApp::get().eval_until_title(
        *window, "document.title = '" + prefix + "' + (" + script + ")", prefix);
    if (title.empty()) {
      return "(no answer; the page's title is \"" + window->page_title() + "\", " +
             (window->page_loaded() ? "loaded" : "loading") + ")";
    }
    return "r:" + title.substr(prefix.size());
  }

  int evaluations = 0;

  std::shared_ptr<platform::gtk::GtkWindow> window;
};

TEST_F(ServicePageScriptTest, NotificationPermissionIsDefaultUntilTheCheckAndCannotBeSet) {
  EXPECT_EQ(title_after("window.__permissionAtStart"), "r:default");
  EXPECT_TRUE(wait_for([&] { return title_after("Notification.permission") == "r:granted"; }));
  EXPECT_EQ(title_after("(Notification.permission = 'denied', Notification.permission)"),
            "r:granted");
  EXPECT_EQ(LayerApp::get().eval_until_title(
                *window,
                "Notification.requestPermission().then((p) => { document.title = 'asked:' + p; })",
                "asked:"),
            "asked:granted");
}

TEST_F(ServicePageScriptTest, ConstructedNotificationReachesTheDesktop) {
  ASSERT_TRUE(window->eval("new Notification('Hello from the page', {body: 'Its body'});"));
  auto shown = [] {
    for (const auto& entry : log_lines("VELMOR_NOTIFY_LOG")) {
      if (entry.value("summary", "") == "Hello from the page")
        return entry.value("body", "");
    }
    return std::string("(not shown)");
  };
  EXPECT_TRUE(wait_for([&] { return shown() == "Its body"; })) << shown();
}

TEST_F(ServicePageScriptTest, LinksGoToTheDefaultHandlerByTargetAndKeys) {
  auto before = opened_addresses().size();
  // A mailto link that asks for a new window opens, as with Ctrl held.
  EXPECT_EQ(title_after("click('mail-blank', {})"), "r:true");
  EXPECT_EQ(title_after("click('tel', {ctrlKey: true})"), "r:true");
  EXPECT_EQ(title_after("click('web', {shiftKey: true})"), "r:true");
  // Left to the web view: no target and no key, a key that is not Ctrl or Shift, another
  // scheme, another button.
  EXPECT_EQ(title_after("click('mail', {})"), "r:false");
  EXPECT_EQ(title_after("click('web', {ctrlKey: true, altKey: true})"), "r:false");
  EXPECT_EQ(title_after("click('ftp-blank', {})"), "r:false");
  EXPECT_EQ(title_after("click('mail-blank', {button: 1})"), "r:false");

  std::vector<std::string> expected{"mailto:someone@example.org", "tel:+821012345678",
                                    "https://www.example.org/news"};
  std::vector<std::string> opened;
  EXPECT_TRUE(wait_for([&] {
    auto all = opened_addresses();
    opened.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    std::ranges::sort(opened);
    return opened.size() >= expected.size();
  }));
  std::ranges::sort(expected);
  EXPECT_EQ(opened, expected);
}

TEST_F(ServicePageScriptTest, OpenerRefusesAnAddressOutsideItsScope) {
  EXPECT_EQ(LayerApp::get().eval_until_title(
                *window,
                "window.__velmorShell.invoke('plugin:opener|open_url', {url: 'file:///etc/hosts'})"
                "  .then(() => { document.title = 'opened'; },"
                "        (e) => { document.title = 'err:' + e; })",
                "err:"),
            "err:Not allowed to open url file:///etc/hosts");
}

}  // namespace
}  // namespace layer_test
