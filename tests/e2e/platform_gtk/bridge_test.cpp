#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "layer_app.h"
#include "page_bridge.h"
#include "platform/refusals.h"
#include "wait_for.h"

namespace layer_test {
namespace {

// A call of the test command from the page; the page's promise ends up in the title as
// "ok:<JSON>" or "err:<rejection>".
const char* const record_call =
    "window.__velmorShell.invoke('record', {n: 7}).then("
    "  (value) => { document.title = 'ok:' + JSON.stringify(value); },"
    "  (error) => { document.title = 'err:' + error; });";

std::vector<WebKitWebView*> open_web_views();

// Built from the platform's own refusal text, so the expected title follows its wording.
std::string refused(const std::string& command = "record") {
  return "err:" + platform::refusal_not_allowed(command);
}

class BridgeTest : public testing::Test {
 protected:
  void SetUp() override { LayerApp::get().clear_calls(); }
  void TearDown() override {
    window.reset();
    EXPECT_TRUE(LayerApp::get().close_all());
  }

  // Opens `url` in a new window labelled `label`, runs `script` in it once loaded and gives
  // the title that the page's promise left ("" on time-out).
  std::string run_in(const std::string& label, const std::string& url,
                     const std::string& script = record_call) {
    window = LayerApp::get().open(label, url);
    // The markers in parentheses start with neither "ok:" nor "err:", so a page that failed to
    // open cannot pass for an answer or a refusal.
    if (!window || !LayerApp::get().wait_loaded(*window))
      return "(no page)";
    if (!window->eval(script))
      return "(no eval)";
    std::string title;
    wait_for([&] {
      title = window->page_title();
      return title.starts_with("ok:") || title.starts_with("err:");
    });
    return title;
  }

  std::shared_ptr<platform::gtk::GtkWindow> window;
};

TEST_F(BridgeTest, TopFrameOfTheServiceHostReachesTheHandlerAndResolves) {
  // The handler wraps the arguments it got, so {n: 7} coming back under "recorded" shows that they
  // survived the trip both ways.
  EXPECT_EQ(run_in("main", service_url("/layer/plain.html")), R"(ok:{"recorded":{"n":7}})");
  ASSERT_EQ(LayerApp::get().calls().size(), 1u);
  EXPECT_EQ(LayerApp::get().calls()[0].window_label, "main");
  EXPECT_EQ(LayerApp::get().calls()[0].arguments, (platform::Json{{"n", 7}}));
}

struct RefusedCase {
  const char* name;
  std::string label;
  std::string url;
};

class BridgeRefusalTest : public BridgeTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(BridgeRefusalTest, IsRefusedBeforeTheHandlerAndThePromiseSaysSo) {
  EXPECT_EQ(run_in(GetParam().label, GetParam().url), refused());
  // The handler records a call before it resolves it, so an empty record shows that the refusal
  // came earlier.
  EXPECT_TRUE(LayerApp::get().calls().empty());
}

// Each case departs from the granted caller in one respect: the host, the scheme or the window
// label.
INSTANTIATE_TEST_SUITE_P(
    Callers, BridgeRefusalTest,
    testing::Values(
        RefusedCase{"another_host", "main", "https://" + other_host() + "/layer/plain.html"},
        RefusedCase{"plain_http", "main", "http://" + service_host() + "/layer/plain.html"},
        RefusedCase{"another_window", "second", service_url("/layer/plain.html")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BridgeTest, GrantedCommandThatNoHandlerTakesIsNotFound) {
  // The handler declines "record" with a flag in its arguments.
  EXPECT_EQ(run_in("main", service_url("/layer/plain.html"),
                   "window.__velmorShell.invoke('record', {decline: true}).then("
                   "  (v) => { document.title = 'ok:' + JSON.stringify(v); },"
                   "  (e) => { document.title = 'err:' + e; })"),
            "err:" + platform::refusal_not_found("record"));
}

// An object that contains itself has no JSON form. The test asks only that the rejection is a
// string, not what it says.
TEST_F(BridgeTest, ArgumentsThatJsonCannotCarryRejectThePromise) {
  EXPECT_EQ(run_in("main", service_url("/layer/plain.html"),
                   "const loop = {}; loop.self = loop;"
                   "window.__velmorShell.invoke('record', loop).catch("
                   "  (e) => { document.title = 'err:' + (typeof e); })"),
            "err:string");
  EXPECT_TRUE(LayerApp::get().calls().empty());
}

// A call whose promise, or whose raw reply event (id 1e9), leaves its outcome in the title.
std::string settle_in_title(const std::string& call) {
  return "window.addEventListener('velmor-shell:reply', (event) => {"
         "  const reply = JSON.parse(event.detail);"
         "  if (reply.id === 1e9) document.title = 'err:' + reply.error;"
         "});"
         "const nest = (depth) => JSON.parse('['.repeat(depth) + ']'.repeat(depth));"
         "const raw = (text) => window.dispatchEvent(new CustomEvent('velmor-shell:call',"
         "    {detail: '[1000000000,\"record\"]\\n' + text}));"
         "const invoke = (args) => window.__velmorShell.invoke('record', args).then("
         "  (value) => { document.title = 'ok:' + JSON.stringify(value); },"
         "  (error) => { document.title = 'err:' + error; });" +
         call;
}

struct ArgumentsCase {
  const char* name;
  std::string host;
  std::string call;  // in the page, with the helpers of settle_in_title
  std::string title;
};

class BridgeArgumentsTest : public BridgeTest, public testing::WithParamInterface<ArgumentsCase> {};

TEST_P(BridgeArgumentsTest, EveryCallIsAnsweredAndOnlyBoundedArgumentsAreRead) {
  const ArgumentsCase& c = GetParam();
  EXPECT_EQ(run_in("main", "https://" + c.host + "/layer/plain.html", settle_in_title(c.call)),
            c.title);
  if (!c.title.starts_with("ok:")) {
    EXPECT_TRUE(LayerApp::get().calls().empty());
  }
}

std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

const std::string too_deep =
    "err:Invalid arguments of record: the JSON text nests deeper than 128 levels";

INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeArgumentsTest,
    testing::Values(ArgumentsCase{"at_the_depth_bound", service_host(), "invoke(nest(128));",
                                  "ok:{\"recorded\":" + nested(128) + "}"},
                    ArgumentsCase{"past_the_depth_bound", service_host(), "invoke(nest(129));",
                                  too_deep},
                    ArgumentsCase{"raw_call_nested_100000_deep", service_host(),
                                  "raw('['.repeat(100000) + ']'.repeat(100000));", too_deep},
                    ArgumentsCase{"raw_call_that_is_not_json", service_host(), "raw('{\"n\": ');",
                                  "err:Invalid arguments of record: the text is not JSON"},
                    ArgumentsCase{"larger_than_the_bound", service_host(),
                                  "invoke('x'.repeat(8 * 1024 * 1024));",
                                  "err:" + platform::gtk::refusal_too_large()},
                    ArgumentsCase{"larger_than_the_bound_from_another_host", other_host(),
                                  "invoke('x'.repeat(100 * 1024 * 1024));",
                                  "err:" + platform::gtk::refusal_too_large()},
                    ArgumentsCase{"deep_from_another_host_is_refused_unread", other_host(),
                                  "raw('['.repeat(100000) + ']'.repeat(100000));", refused()}),
    [](const auto& info) { return std::string(info.param.name); });

// The native handler's own checks, for messages that did not come through the relay: posted
// straight from the shell's isolated world.
struct MessageCase {
  const char* name;
  std::string message;  // a JavaScript expression
  std::string title;
};

class BridgeMessageTest : public BridgeTest, public testing::WithParamInterface<MessageCase> {};

TEST_P(BridgeMessageTest, IsRefusedWithAClearError) {
  window = LayerApp::get().open("main", service_url("/layer/plain.html"));
  ASSERT_TRUE(window && LayerApp::get().wait_loaded(*window));
  auto views = open_web_views();
  ASSERT_EQ(views.size(), 1u);
  const std::string script =
      "window.webkit.messageHandlers.velmorShell.postMessage(" + GetParam().message +
      ").then((reply) => { document.title = 'reply:' + JSON.parse(reply).error; });";
  webkit_web_view_evaluate_javascript(views[0], script.c_str(), -1,
                                      platform::gtk::PageBridge::script_world, nullptr, nullptr,
                                      nullptr, nullptr);
  std::string title;
  EXPECT_TRUE(wait_for([&] {
    title = window->page_title();
    return title.starts_with("reply:");
  }));
  EXPECT_EQ(title, GetParam().title);
  EXPECT_TRUE(LayerApp::get().calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeMessageTest,
    testing::Values(MessageCase{"larger_than_the_bound",
                                "JSON.stringify(['record', location.href]) + '\\n' + "
                                "JSON.stringify('x'.repeat(8 * 1024 * 1024))",
                                "reply:" + platform::gtk::refusal_too_large()},
                    MessageCase{"larger_than_the_bound_in_utf8_only",
                                "JSON.stringify(['record', location.href]) + '\\n' + "
                                "JSON.stringify('\\uac00'.repeat(3 * 1024 * 1024))",
                                "reply:" + platform::gtk::refusal_too_large()},
                    MessageCase{"without_a_command_line", "'{}'", "reply:malformed page call"},
                    MessageCase{"command_line_of_another_shape", "'{\"command\": \"record\"}\\n{}'",
                                "reply:malformed page call"},
                    MessageCase{"not_a_string", "42", "reply:malformed page call"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BridgeTest, SubFrameGetsNoPageObjectAndCannotReachTheNativeSide) {
  // The service's own host is tried too: being a sub-frame must be enough to go without the page
  // object, whatever the origin.
  for (const std::string& frame_host : {service_host(), other_host()}) {
    SCOPED_TRACE(frame_host);
    LayerApp::get().clear_calls();
    std::string frame = "https://" + frame_host + "/layer/probe.html";
    window = LayerApp::get().open("main", service_url("/layer/with_frame.html?frame=" + frame));
    ASSERT_TRUE(window);
    std::string title;
    ASSERT_TRUE(wait_for([&] {
      title = window->page_title();
      return title.starts_with("frame:");
    })) << title;
    // Skips the six characters of "frame:"; the rest of the title is the probe's report as JSON.
    auto report = platform::Json::parse(title.substr(6));
    EXPECT_EQ(report["shell"], "undefined");
    EXPECT_EQ(report["handler"], "undefined");
    // Only a frame of another origin is barred by the browser from reading its parent, so
    // "blocked" is not expected for the service's own host.
    if (frame_host != service_host()) {
      EXPECT_EQ(report["parentShell"], "blocked");
    }
    // A call of the top frame after the frame's attempt: only it reaches the handler.
    ASSERT_TRUE(window->eval(record_call));
    ASSERT_TRUE(wait_for([&] { return window->page_title().starts_with("ok:"); }))
        << window->page_title();
    ASSERT_EQ(LayerApp::get().calls().size(), 1u);
    EXPECT_EQ(LayerApp::get().calls()[0].arguments, (platform::Json{{"n", 7}}));
    // The next round opens "main" again, so this round's window has to be gone first.
    window.reset();
    ASSERT_TRUE(LayerApp::get().close_all());
  }
}

TEST_F(BridgeTest, CallOfAPageThatIsBeingLeftIsRefused) {
  const char* script_path = std::getenv("VELMOR_STANDIN_SCRIPT");
  ASSERT_TRUE(script_path) << "needs the sandbox's stand-in";
  // The temporary stream closes at the end of the statement, so the file is complete before any
  // page is requested. The 4000 ms delay keeps the next page pending while the test makes its
  // call.
  std::ofstream(script_path) << R"({"/layer/slow.html": {"delay_ms": 4000, "body": "slow"}})";

  window = LayerApp::get().open("main", service_url("/layer/plain.html"));
  ASSERT_TRUE(window && LayerApp::get().wait_loaded(*window));
  ASSERT_TRUE(window->eval("location.href = '/layer/slow.html';"));
  // The call must fall between the start of the new load and its end; without this wait it could
  // still count as a call of the settled page and be granted.
  ASSERT_TRUE(wait_for([&] { return !window->page_loaded(); })) << "the load never started";
  EXPECT_EQ(LayerApp::get().eval_until_title(*window, record_call, "err:"), refused());
  EXPECT_TRUE(LayerApp::get().calls().empty());
  // Takes the slow page out again, so that later tests do not meet it.
  std::ofstream(script_path) << "{}";
}

// The web views of the open windows, as GTK holds them.
std::vector<WebKitWebView*> open_web_views() {
  std::vector<WebKitWebView*> views;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
    if (child && WEBKIT_IS_WEB_VIEW(child))
      views.push_back(WEBKIT_WEB_VIEW(child));
  }
  // Frees the list alone; the windows in it still belong to GTK.
  g_list_free(toplevels);
  return views;
}

// The view cannot show a mail address; the engine's error page must not replace the page.
TEST_F(BridgeTest, MailLinkLeavesThePageInPlaceAndItsCallsWorking) {
  window = LayerApp::get().open("main", service_url("/layer/plain.html"));
  ASSERT_TRUE(window && LayerApp::get().wait_loaded(*window));
  auto views = open_web_views();
  ASSERT_EQ(views.size(), 1u);
  bool started = false;
  // The unary plus turns the lambda into a plain function pointer, which G_CALLBACK can cast. It
  // can capture nothing, so the flag travels as the signal's user data.
  auto on_changed = +[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
    if (event == WEBKIT_LOAD_STARTED)
      *static_cast<bool*>(flag) = true;
  };
  gulong handler = g_signal_connect(views[0], "load-changed", G_CALLBACK(on_changed), &started);

  ASSERT_TRUE(
      window->eval("document.title = 'still here'; "
                   "location.href = 'mailto:someone@example.com';"));
  // Waiting for the start comes first: the old page already counts as loaded, so wait_loaded alone
  // could return before the mail link was tried.
  EXPECT_TRUE(wait_for([&] { return started; })) << "the mail address was never tried";
  // The handler holds a pointer to the local `started`, so it must not outlive this test.
  g_signal_handler_disconnect(views[0], handler);
  ASSERT_TRUE(LayerApp::get().wait_loaded(*window));
  // The script set this title just before following the link; a page put in its place would not
  // carry it.
  EXPECT_EQ(window->page_title(), "still here");
  EXPECT_EQ(LayerApp::get().eval_until_title(*window, record_call, "ok:"),
            R"(ok:{"recorded":{"n":7}})");
}

}  // namespace
}  // namespace layer_test
