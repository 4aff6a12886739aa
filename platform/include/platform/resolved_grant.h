#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/glob_pattern.h"
#include "platform/page_context.h"
#include "platform/scope.h"

namespace platform {

// One way in which a command is granted: to which pages, in which windows or web views, with
// which scope.
struct ResolvedCommand {
  PageContext context;
  std::vector<GlobPattern> windows;       // matched against the calling window's label
  std::vector<GlobPattern> webviews;      // matched against the calling web view's label
  std::optional<std::uint64_t> scope_id;  // key into ResolvedGrant::command_scopes
};

// Command key ("plugin:<service>|<command>", or an application command's bare name) to the
// ways it is granted. std::map orders keys byte by byte.
using CommandGrants = std::map<std::string, std::vector<ResolvedCommand>>;

// The permission grant in force for pages, resolved to plain tables when the program is
// built.
struct ResolvedGrant {
  CommandGrants allowed;
  CommandGrants denied;
  std::map<std::uint64_t, Scope> command_scopes;
  // Service name to the scope that every command of that service carries.
  std::map<std::string, Scope> service_scopes;
  // The application has permissions of its own, so its bare-named commands need a grant
  // entry like every service command. Without it they are not checked at all.
  bool has_app_manifest = false;
};

}  // namespace platform
