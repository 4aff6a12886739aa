#pragma once

#include <string>
#include <vector>

#include "platform/json.h"

namespace config {

// What the updater service is configured with: where the update manifest lies and the
// minisign public key that every downloaded update must be signed with.
struct UpdaterSettings {
  bool dialog = true;  // kept for the configuration's shape; the updater does not read it
  std::vector<std::string> endpoints;
  std::string pubkey;

  // {"dialog": ..., "endpoints": [...], "pubkey": ...}, keys in sorted order.
  platform::Json to_json() const;
};

UpdaterSettings build_updater_settings();

}  // namespace config
