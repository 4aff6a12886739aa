/*
 * Fills the package description from the product constants, parsing the version text first so that
 * a parse failure returns before any record exists.
 */
#include "config/app_metadata.h"

#include "config/product.h"

namespace config {

platform::Result<AppMetadata> build_app_metadata() {
  auto version = parse_semantic_version(PRODUCT_VERSION);
  if (!version)
    return std::unexpected(version.error());
  return AppMetadata{
      .name = std::string(PRODUCT_NAME),
      .version = std::move(*version),
      .authors = PRODUCT_AUTHORS,
      .description = PRODUCT_NAME,
      .short_name = PRODUCT_SHORT_NAME,
  };
}

}  // namespace config
