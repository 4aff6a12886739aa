#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "event_loop.h"
#include "platform/access_authority.h"
#include "platform/json.h"
#include "platform/page_call.h"

namespace platform::gtk {

// A command call as it reached the native side, with the origin the web view itself reports.
// Its arguments are still the page's JSON text, which the sink judges the call before it
// reads. The text lives in the engine's message: it is valid only while the sink runs.
struct IncomingPageCall {
  std::string command;
  std::string_view arguments_json;
  CallOrigin origin;
  PageCall::Responder respond;  // any thread, once
};

using PageCallSink = std::function<void(IncomingPageCall call)>;

// No command of this shell needs more; anything larger is refused unread.
inline constexpr std::size_t max_page_call_bytes = std::size_t{8} << 20;

// What the page's promise is rejected with when its call exceeds `max_page_call_bytes`.
std::string refusal_too_large();

// The native end of the shell's page object (`window.__velmorShell`).
//
// The message handler lives in an isolated script world that only our relay script, injected
// into the top frame, ever sees: sub-frames and the page's own scripts cannot post to it
// directly, they can only go through `invoke` of the top frame. Each message carries the
// address of the document the relay runs in (the relay's own `location`, which the page
// cannot fake); a message whose document does not share the web view's current origin, or
// that arrives while the view is leaving its page for another, was sent by a page in its last
// moments and is refused, so that it is never judged with the address of the page after it.
//
// A message is one line of JSON, `[command, documentUrl]`, then a line break and the
// arguments' JSON text, so that the call can be judged without reading its arguments. A
// message longer than `max_page_call_bytes` is refused before its text is even copied out
// of the engine (the relay already refuses such calls in the web process, so that they never
// cross into this one). Every message is answered, a malformed one with an error.
// Event-loop thread only.
class PageBridge {
 public:
  static constexpr const char* script_world = "velmor-shell-bridge";
  static constexpr const char* handler_name = "velmorShell";

  PageBridge(WebKitWebView* view, WebKitUserContentManager* content, std::string window_label,
             std::shared_ptr<EventLoop> loop, PageCallSink sink);
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;
  ~PageBridge();

 private:
  static gboolean on_message(WebKitUserContentManager* content, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, char* uri,
                                 GError* error, gpointer self);
  void receive(JSCValue* message, WebKitScriptMessageReply* reply);

  WebKitWebView* view_;
  WebKitUserContentManager* content_;
  std::string window_label_;
  std::shared_ptr<EventLoop> loop_;
  PageCallSink sink_;
  bool leaving_page_ = false;
};

}  // namespace platform::gtk
