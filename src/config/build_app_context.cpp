/*
 * Assembles the application record in one pass. The configuration, assets and icon are set first
 * and cannot end the build; the metadata and then the page capability can, and their error is
 * handed on unchanged.
 */
#include "config/build_app_context.h"

#include <utility>

#include "config/page_capability.h"
#include "config/permission_authority.h"
#include "config/permission_catalog.h"
#include "config/service_urls.h"
#include "config/window_icon.h"

namespace config {

platform::Result<AppContext> build_app_context(BuiltinAssets assets) {
  AppContext context;
  context.config = build_builtin_config();
  context.assets = std::move(assets);
  context.default_window_icon = window_icon_from_resource();

  auto metadata = build_app_metadata();
  if (!metadata)
    return std::unexpected(metadata.error());
  context.metadata = std::move(*metadata);

  PermissionCatalog catalog = build_permission_catalog();
  auto capability = build_page_capability(REMOTE_URL_PATTERN);
  if (!capability)
    return std::unexpected(capability.error());
  // Both arguments are moved from here, so neither the catalogue nor the capability may be read
  // afterwards.
  context.authority = make_access_authority(std::move(catalog), std::move(*capability));
  return context;
}

platform::Result<AppContext> context_thread_main(BuiltinAssets assets) {
  return build_app_context(std::move(assets));
}

}  // namespace config
