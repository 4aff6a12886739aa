#pragma once

#include <map>
#include <string>

#include "config/permission_manifest.h"

namespace config {

// Every permission that the client knows, by manifest name. Reference data: the grant in
// force for pages is the page capability, resolved from it when the program is built.
using PermissionCatalog = std::map<std::string, PermissionManifest>;

PermissionCatalog build_permission_catalog();

}  // namespace config
