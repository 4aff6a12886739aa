#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/refusals.h"
#include "platform/resolved_grant.h"
#include "platform/scope.h"

namespace platform {

// Whether the web view shows the program's built-in pages or pages from the network. Only the
// backend, which serves the built-in pages itself, can tell.
enum class PageSource { remote, local };

// Where a page call comes from, as the web view reports it (never as the page claims).
struct CallOrigin {
  std::string window_label;
  std::string webview_label;
  std::string page_url;
  PageSource page_source = PageSource::remote;
};

// What an admitted call carries to the command that handles it: the scopes of the grant
// entries that admitted it, then the scope of its service.
struct Admission {
  std::vector<Scope> scopes;
};

// Judges every page call before it reaches a handler. Read-only once built; any thread.
class AccessAuthority {
 public:
  explicit AccessAuthority(ResolvedGrant grant) : grant_(std::move(grant)) {}

  // Admits the call, or refuses it (no value; the page gets refusal_not_allowed). A denial
  // that matches wins over every grant.
  [[nodiscard]] std::optional<Admission> check(std::string_view command_key,
                                               const CallOrigin& origin) const;

  const ResolvedGrant& grant() const { return grant_; }

 private:
  ResolvedGrant grant_;
};

}  // namespace platform
