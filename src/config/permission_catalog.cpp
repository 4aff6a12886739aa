/*
 * Expands the compact catalogue description into full manifests, one per described name. For each,
 * build_manifest assembles the default set and then derives an allow and a deny entry from every
 * command, so "set_icon" yields "allow-set-icon" and "deny-set-icon".
 */
#include "config/permission_catalog.h"

#include "config/permission_catalog_description.h"
#include "config/permission_opener_urls.h"
#include "config/permission_rule.h"

namespace config {

namespace {

// Carries addresses only: both command lists stay empty.
PermissionEntry opener_default_urls_entry() {
  PermissionEntry entry;
  entry.id = std::string(opener_default_urls_id);
  entry.scope_allowed = opener_default_url_values();
  return entry;
}

PermissionManifest build_manifest(const ManifestDescription& description) {
  PermissionManifest manifest;
  // An absent list means no default set at all, whereas an empty one still makes a set, holding
  // just the references.
  if (description.default_set_commands) {
    PermissionSet set{"default", "", {}};
    for (std::string_view command : *description.default_set_commands) {
      set.members.push_back(allow_identifier(command));
    }
    for (std::string_view reference : description.default_set_references) {
      set.members.emplace_back(reference);
    }
    manifest.default_set = std::move(set);
  }
  for (std::string_view command : description.commands) {
    PermissionEntry allow = allow_entry(command);
    manifest.entries_by_id.insert_or_assign(allow.id, std::move(allow));
  }
  for (std::string_view command : description.commands) {
    PermissionEntry deny = deny_entry(command);
    manifest.entries_by_id.insert_or_assign(deny.id, std::move(deny));
  }
  // Other references, such as another manifest's set, stay mere member names; this one needs an
  // entry here because no command produces it.
  for (std::string_view reference : description.default_set_references) {
    if (reference == opener_default_urls_id) {
      manifest.entries_by_id.insert_or_assign(std::string(reference), opener_default_urls_entry());
    }
  }
  return manifest;
}

}  // namespace

PermissionCatalog build_permission_catalog() {
  PermissionCatalog catalog;
  for (const ManifestDescription& description : permission_catalog_description()) {
    catalog.insert_or_assign(std::string(description.name), build_manifest(description));
  }
  return catalog;
}

}  // namespace config
