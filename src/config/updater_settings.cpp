/*
 * Fills the updater's settings from the build's constants, with the manifest address as the single
 * endpoint, and turns them into JSON.
 */
#include "config/updater_settings.h"

#include "config/service_urls.h"

namespace config {

platform::Json UpdaterSettings::to_json() const {
  return platform::Json{{"dialog", dialog}, {"endpoints", endpoints}, {"pubkey", pubkey}};
}

UpdaterSettings build_updater_settings() {
  return UpdaterSettings{
      .dialog = true,
      .endpoints = {std::string(UPDATE_MANIFEST_URL)},
      .pubkey = std::string(UPDATE_PUBKEY),
  };
}

}  // namespace config
