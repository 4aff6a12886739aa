#include "page_bridge.h"

#include <jsc/jsc.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "end_process_on_failure.h"
#include "gobject_ptr.h"
#include "platform/json_bounded.h"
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

// The length of a string in UTF-16 code units, asked of the engine so that the text is not
// copied out for it. Its UTF-8 form takes at least as many bytes.
std::optional<std::size_t> engine_string_length(JSCValue* text) {
  auto length_of = GObjectPtr<JSCValue>::adopt(
      jsc_context_evaluate(jsc_value_get_context(text), "(text) => text.length", -1));
  if (!length_of || !jsc_value_is_function(length_of.get()))
    return std::nullopt;
  auto length = GObjectPtr<JSCValue>::adopt(
      jsc_value_function_call(length_of.get(), JSC_TYPE_VALUE, text, G_TYPE_NONE));
  if (!length || !jsc_value_is_number(length.get()))
    return std::nullopt;
  return static_cast<std::size_t>(jsc_value_to_double(length.get()));
}

struct GBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

// The parts of a message that judge the call, and the arguments' text, left unread in the
// message's bytes.
struct RawCall {
  std::string command;
  std::string document_url;
  std::unique_ptr<GBytes, GBytesUnref> bytes;
  std::string_view arguments_json;
};

Result<RawCall> read_call(JSCValue* message) {
  if (!jsc_value_is_string(message))
    return fail("malformed page call");
  auto length = engine_string_length(message);
  if (!length)
    return fail("malformed page call");
  if (*length > max_page_call_bytes)
    return fail(refusal_too_large());
  std::unique_ptr<GBytes, GBytesUnref> bytes(jsc_value_to_string_as_bytes(message));
  gsize size = 0;
  const auto* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes.get(), &size)) : "";
  if (size > max_page_call_bytes)
    return fail(refusal_too_large());
  const std::string_view text(data ? data : "", data ? size : 0);

  const std::size_t line_end = text.find('\n');
  if (line_end == std::string_view::npos)
    return fail("malformed page call");
  auto header = json_parse_bounded(text.substr(0, line_end), {.max_bytes = max_page_call_bytes});
  if (!header || !header->is_array() || header->size() != 2 || !(*header)[0].is_string() ||
      !(*header)[1].is_string()) {
    return fail("malformed page call");
  }
  return RawCall{.command = (*header)[0].get<std::string>(),
                 .document_url = (*header)[1].get<std::string>(),
                 .bytes = std::move(bytes),
                 .arguments_json = text.substr(line_end + 1)};
}

}  // namespace

std::string refusal_too_large() {
  return "The page call is larger than " + std::to_string(max_page_call_bytes >> 20) +
         " MiB and was refused";
}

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

  Result<RawCall> call = read_call(message);
  if (!call) {
    respond(std::unexpected(std::move(call.error().message)));
    return;
  }

  const char* view_uri = webkit_web_view_get_uri(view_);
  std::string page_url = view_uri ? view_uri : "";
  auto page_origin = url_origin(page_url);
  bool sent_by_current_page =
      page_origin ? page_origin == url_origin(call->document_url) : call->document_url == page_url;
  if (leaving_page_ || !sent_by_current_page) {
    respond(std::unexpected(refusal_not_allowed(call->command)));
    return;
  }

  sink_(IncomingPageCall{
      .command = std::move(call->command),
      .arguments_json = call->arguments_json,
      .origin = CallOrigin{.window_label = window_label_,
                           .webview_label = window_label_,
                           .page_url = std::move(page_url)},
      .respond = std::move(respond),
  });
}

}  // namespace platform::gtk
