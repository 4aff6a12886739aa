/*
 * Writes the product, host, packaging and updater values over a default-constructed configuration;
 * whatever is not assigned here keeps the default given in its struct.
 */
#include "config/builtin_config.h"

#include "config/identifier.h"
#include "config/product.h"
#include "config/service_urls.h"

namespace config {

BuiltinConfig build_builtin_config() {
  BuiltinConfig config;

  config.identity.product_name = std::string(PRODUCT_NAME);
  config.identity.main_binary_name = std::string(PRODUCT_NAME);
  config.identity.version = std::string(PRODUCT_VERSION);
  // The per-user data folder is named after this, so moving the service to another domain changes
  // the folder.
  config.identity.identifier = identifier_for_host(SERVICE_HOST);

  // Relative to the configuration's own folder; BuiltinAssets holds what it contains.
  config.build.frontend = std::filesystem::path("../dist-webview");

  config.packaging.icons = {"icons/icon.ico", "icons/icon.png"};
  config.packaging.license_file = std::filesystem::path("../LICENSE.txt");

  config.plugins.emplace("updater", build_updater_settings().to_json());
  return config;
}

}  // namespace config
