#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/json.h"

namespace platform {

class App;

// One command call of a page that the access check admitted. Move-only; whoever holds it
// answers it once, from any thread. A call dropped unanswered is rejected so that the page's
// promise never hangs.
class PageCall {
 public:
  // Resolves (a JSON value) or rejects (an error text) the page's promise.
  using Responder = std::move_only_function<void(std::expected<Json, std::string>)>;

  PageCall(std::string command, Json arguments, std::string window_label, std::weak_ptr<App> app,
           Responder responder);
  PageCall(PageCall&&) noexcept;
  PageCall& operator=(PageCall&&) noexcept;
  PageCall(const PageCall&) = delete;
  PageCall& operator=(const PageCall&) = delete;
  ~PageCall();

  const std::string& command() const { return command_; }
  const Json& arguments() const { return arguments_; }
  const std::string& window_label() const { return window_label_; }

  // The application of the calling window (never read from the page's arguments).
  [[nodiscard]] Result<std::shared_ptr<App>> app() const;
  // A required argument; any JSON type. Fails with the shell's argument error, whose text
  // names the argument and the command, when the page did not pass it.
  [[nodiscard]] Result<Json> json_arg(std::string_view name) const;

  void resolve(Json value) &&;
  void reject(std::string message) &&;

 private:
  std::string command_;
  Json arguments_;
  std::string window_label_;
  std::weak_ptr<App> app_;
  Responder responder_;
};

// The application's page-command handler. Returns true when it has taken the call (moved it
// out) and will answer it; false when the name is not one of its commands, and the shell
// rejects the call.
using CommandHandler = std::function<bool(PageCall& call)>;

}  // namespace platform
