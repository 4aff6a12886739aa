#include "page_bridge.h"

#include <jsc/jsc.h>

#include <string>

#include "end_process_on_failure.h"
#include "gobject_ptr.h"
#include "owned_gstring.h"
#include "platform/url_origin.h"

namespace platform::gtk {
namespace {

// One pending reply of the engine and the JavaScript context its answer is made in. Both
// belong to the loop thread, so the holder is only ever released there (see `share_reply`).
// A reply that nobody sent is answered with an error on release, so no page promise hangs.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(GObjectPtr<JSCContext>::share(context)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    if (!sent_)
      send(Json{{"ok", false}, {"error", "the call was dropped unanswered"}});
    webkit_script_message_reply_unref(reply_);
  }

  // The engine takes one answer per message; a second would be a fault of ours, not the page's.
  void send(const Json& envelope) {
    if (sent_)
      return;
    sent_ = true;
    auto value = GObjectPtr<JSCValue>::adopt(jsc_value_new_string(
        context_.get(), envelope.dump(-1, ' ', false, Json::error_handler_t::replace).c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
  }

 private:
  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
  bool sent_ = false;
};

std::shared_ptr<PendingReply> share_reply(std::shared_ptr<EventLoop> loop,
                                          WebKitScriptMessageReply* reply, JSCContext* context) {
  return std::shared_ptr<PendingReply>(new PendingReply(reply, context),
                                       [loop = std::move(loop)](PendingReply* pending) {
                                         if (loop->is_loop_thread()) {
                                           delete pending;
                                         } else {
                                           loop->post([pending] { delete pending; });
                                         }
                                       });
}

PageCall::Responder make_responder(std::shared_ptr<EventLoop> loop,
                                   std::shared_ptr<PendingReply> pending) {
  return [loop = std::move(loop),
          pending = std::move(pending)](std::expected<Json, std::string> outcome) mutable {
    Json envelope = outcome ? Json{{"ok", true}, {"value", std::move(*outcome)}}
                            : Json{{"ok", false}, {"error", std::move(outcome.error())}};
    // Answers always go out on the loop thread, whichever thread finished the call.
    loop->post([pending = std::move(pending), envelope = std::move(envelope)] {
      pending->send(envelope);
    });
  };
}

}  // namespace

PageBridge::PageBridge(WebKitWebView* view, WebKitUserContentManager* content,
                       std::string window_label, std::shared_ptr<EventLoop> loop, PageCallSink sink)
    : view_(view),
      content_(content),
      window_label_(std::move(window_label)),
      loop_(std::move(loop)),
      sink_(std::move(sink)) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content_, handler_name,
                                                                         script_world);
  g_signal_connect(content_, "script-message-with-reply-received::velmorShell",
                   G_CALLBACK(on_message), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
}

PageBridge::~PageBridge() {
  g_signal_handlers_disconnect_by_data(content_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  webkit_user_content_manager_unregister_script_message_handler_in_world(content_, handler_name,
                                                                         script_world);
}

gboolean PageBridge::on_message(WebKitUserContentManager*, JSCValue* message,
                                WebKitScriptMessageReply* reply, gpointer self) {
  end_process_on_failure([&] { static_cast<PageBridge*>(self)->receive(message, reply); });
  return TRUE;
}

void PageBridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto& bridge = *static_cast<PageBridge*>(self);
  // From the start of a load until its commit the view reports the address of the page to
  // come while the old page still runs.
  if (event == WEBKIT_LOAD_STARTED)
    bridge.leaving_page_ = true;
  if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) {
    bridge.leaving_page_ = false;
  }
}

gboolean PageBridge::on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError*,
                                    gpointer self) {
  // A load that failed before its commit leaves the old page in place.
  static_cast<PageBridge*>(self)->leaving_page_ = false;
  return FALSE;
}

void PageBridge::receive(JSCValue* message, WebKitScriptMessageReply* reply) {
  auto respond = make_responder(loop_, share_reply(loop_, reply, jsc_value_get_context(message)));

  Json request;
  if (jsc_value_is_string(message)) {
    OwnedGString text(jsc_value_to_string(message));
    try {
      request = Json::parse(text.get());
    } catch (const Json::exception&) {
      request = nullptr;
    }
  }
  if (!request.is_object() || !request.contains("command") || !request["command"].is_string()) {
    respond(std::unexpected(std::string("malformed page call")));
    return;
  }
  std::string command = request["command"].get<std::string>();

  const char* view_uri = webkit_web_view_get_uri(view_);
  std::string page_url = view_uri ? view_uri : "";
  std::string document_url;
  if (request.contains("documentUrl") && request["documentUrl"].is_string()) {
    document_url = request["documentUrl"].get<std::string>();
  }
  auto page_origin = url_origin(page_url);
  bool sent_by_current_page =
      page_origin ? page_origin == url_origin(document_url) : document_url == page_url;
  if (leaving_page_ || !sent_by_current_page) {
    respond(std::unexpected(refusal_not_allowed(command)));
    return;
  }

  Json arguments = request.contains("args") ? std::move(request["args"]) : Json::object();
  sink_(IncomingPageCall{
      .command = std::move(command),
      .arguments = std::move(arguments),
      .origin = CallOrigin{.window_label = window_label_,
                           .webview_label = window_label_,
                           .page_url = std::move(page_url)},
      .respond = std::move(respond),
  });
}

}  // namespace platform::gtk
