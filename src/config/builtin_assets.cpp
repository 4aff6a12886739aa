#include "config/builtin_assets.h"

namespace embedded {
// assets/index.html, compressed with Brotli when the program is built.
extern const std::span<const std::uint8_t> index_html_br;
}  // namespace embedded

namespace config {

std::optional<BuiltinAssets::Bytes> BuiltinAssets::get(std::string_view path) const {
  auto found = assets_.find(path);
  if (found == assets_.end())
    return std::nullopt;
  return found->second;
}

BuiltinAssets builtin_assets() {
  return BuiltinAssets({{"/index.html", embedded::index_html_br}});
}

}  // namespace config
