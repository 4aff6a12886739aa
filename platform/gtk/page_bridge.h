#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "event_loop.h"
#include "platform/access_authority.h"
#include "platform/json.h"
#include "platform/page_call.h"

namespace platform::gtk {

// A command call as it reached the native side, with the origin the web view itself reports.
struct IncomingPageCall {
  std::string command;
  Json arguments;
  CallOrigin origin;
  PageCall::Responder respond;  // any thread, once
};

using PageCallSink = std::function<void(IncomingPageCall call)>;

// The native end of the shell's page object (`window.__velmorShell`).
//
// The message handler lives in an isolated script world that only our relay script, injected
// into the top frame, ever sees: sub-frames and the page's own scripts cannot post to it
// directly, they can only go through `invoke` of the top frame. Each message carries the
// address of the document the relay runs in (the relay's own `location`, which the page
// cannot fake); a message whose document does not share the web view's current origin, or
// that arrives while the view is leaving its page for another, was sent by a page in its last
// moments and is refused, so that it is never judged with the address of the page after it.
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
