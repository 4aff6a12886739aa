#include "config/build_app_context.h"

#include <utility>

#include "config/window_icon.h"

namespace config {

namespace {

// SEAM: until the permission catalogue and the page capability land, the authority holds a
// grant with nothing in it, which refuses every page call, the application's own included.
platform::Result<std::shared_ptr<const platform::AccessAuthority>> build_access_authority() {
  platform::ResolvedGrant grant;
  grant.has_app_manifest = true;
  return std::make_shared<const platform::AccessAuthority>(std::move(grant));
}

}  // namespace

platform::Result<AppContext> build_app_context(BuiltinAssets assets) {
  AppContext context;
  context.config = build_builtin_config();
  context.assets = std::move(assets);
  context.default_window_icon = window_icon_from_resource();

  auto metadata = build_app_metadata();
  if (!metadata)
    return std::unexpected(metadata.error());
  context.metadata = std::move(*metadata);

  auto authority = build_access_authority();
  if (!authority)
    return std::unexpected(authority.error());
  context.authority = std::move(*authority);
  return context;
}

platform::Result<AppContext> context_thread_main(BuiltinAssets assets) {
  return build_app_context(std::move(assets));
}

}  // namespace config
