#include "config/permission_authority.h"

namespace config {

namespace {

struct AuthorityRecord {
  PermissionCatalog catalog;
  platform::AccessAuthority authority;
};

}  // namespace

std::shared_ptr<const platform::AccessAuthority> make_access_authority(PermissionCatalog catalog,
                                                                       PageCapability capability) {
  auto record = std::make_shared<const AuthorityRecord>(
      AuthorityRecord{std::move(catalog), platform::AccessAuthority(std::move(capability))});
  // The aliasing pointer shares the record's ownership: the catalogue goes when the last
  // holder of the authority lets go.
  return std::shared_ptr<const platform::AccessAuthority>(record, &record->authority);
}

}  // namespace config
