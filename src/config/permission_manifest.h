#pragma once

#include <map>
#include <optional>
#include <string>

#include "config/permission_entry.h"
#include "config/permission_set.h"
#include "platform/json.h"

namespace config {

// The permissions of one command group or service. Maps order their keys byte by byte.
struct PermissionManifest {
  std::optional<PermissionSet> default_set;  // id "default" when present
  std::map<std::string, PermissionEntry> entries_by_id;
  std::map<std::string, PermissionSet> named_sets;  // sets other than the default set
  std::optional<platform::Json> global_scope_description;
};

}  // namespace config
