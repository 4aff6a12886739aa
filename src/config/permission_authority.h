#pragma once

#include <memory>

#include "config/page_capability.h"
#include "config/permission_catalog.h"
#include "platform/access_authority.h"

namespace config {

// The shell's access authority: judges page calls by the capability alone, and keeps the
// catalogue it was resolved from alive beside it for as long as the authority lives.
std::shared_ptr<const platform::AccessAuthority> make_access_authority(PermissionCatalog catalog,
                                                                       PageCapability capability);

}  // namespace config
