#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace platform {

// Where a page call comes from, as the web view reports it (never as the page claims).
struct CallOrigin {
  std::string window_label;
  std::string webview_label;
  std::string page_url;
};

// Allowed and denied values of one scope (for the URL opener: objects {"url": pattern}).
struct Scope {
  std::vector<Json> allowed;
  std::vector<Json> denied;
};

// What an admitted call carries to the command that handles it.
struct Admission {
  std::vector<Scope> scopes;
};

// Judges every page call before it reaches a handler. Read-only once built; any thread.
// (Its data types and construction come with the access-authority work.)
class AccessAuthority;

// The refusal texts that a page's rejected promise carries.
std::string refusal_not_allowed(std::string_view command);  // "Command <name> not allowed by ACL"
std::string refusal_not_found(std::string_view command);    // "Command <name> not found"

}  // namespace platform
