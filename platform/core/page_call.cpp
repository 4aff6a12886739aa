/*
 * Carries one command call from a page and sees to it that its responder runs at most once. The
 * holder answers through resolve or reject; a call that is destroyed or overwritten unanswered
 * sends a refusal instead. Moving a call hands on the duty to answer.
 */
#include "platform/page_call.h"

#include <utility>

#include "platform/refusals.h"

namespace platform {

PageCall::PageCall(std::string command, Json arguments, std::string window_label,
                   std::weak_ptr<App> app, Responder responder)
    : command_(std::move(command)),
      arguments_(std::move(arguments)),
      window_label_(std::move(window_label)),
      app_(std::move(app)),
      responder_(std::move(responder)) {}

// The source's responder is set to null explicitly, because a plain move need not leave it empty
// and its destructor would then answer too.
PageCall::PageCall(PageCall&& other) noexcept
    : command_(std::move(other.command_)),
      arguments_(std::move(other.arguments_)),
      window_label_(std::move(other.window_label_)),
      app_(std::move(other.app_)),
      responder_(std::exchange(other.responder_, nullptr)) {}

PageCall& PageCall::operator=(PageCall&& other) noexcept {
  if (this != &other) {
    // The call being replaced still owes its page an answer.
    if (responder_) {
      // This must precede the moves below, as the refusal names the old command.
      std::exchange(responder_, nullptr)(std::unexpected(refusal_unanswered(command_)));
    }
    command_ = std::move(other.command_);
    arguments_ = std::move(other.arguments_);
    window_label_ = std::move(other.window_label_);
    app_ = std::move(other.app_);
    responder_ = std::exchange(other.responder_, nullptr);
  }
  return *this;
}

PageCall::~PageCall() {
  if (responder_) {
    std::exchange(responder_, nullptr)(std::unexpected(refusal_unanswered(command_)));
  }
}

// The call holds the application weakly and does not keep it alive; the returned pointer does
// while the caller uses it.
Result<std::shared_ptr<App>> PageCall::app() const {
  if (auto app = app_.lock()) {
    return app;
  }
  return fail("the application of the calling window has ended");
}

Result<Json> PageCall::json_arg(std::string_view name) const {
  // Arguments that are not an object count as lacking the key. A key that is present with a null
  // value is returned as it is.
  if (arguments_.is_object()) {
    if (auto found = arguments_.find(name); found != arguments_.end()) {
      return *found;
    }
  }
  return fail(refusal_missing_argument(command_, name));
}

void PageCall::resolve(Json value) && {
  if (responder_) {
    // The responder is emptied before it runs, so neither a second answer nor the destructor can
    // call it again.
    std::exchange(responder_, nullptr)(std::move(value));
  }
}

void PageCall::reject(std::string message) && {
  if (responder_) {
    std::exchange(responder_, nullptr)(std::unexpected(std::move(message)));
  }
}

}  // namespace platform
